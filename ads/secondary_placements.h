#pragma once
// The secondary network as the adapters name it: its placements by platform and the name its own
// log lines carry.

#include "platform/ads/ad_services.h"
#include "platform/core/log.h"
#include "platform/device/device.h"

#include <string>

namespace game {

inline constexpr const char* secondary_network_name = "Secondary network";

// Empty on a platform that is neither Android nor iPhone: nothing is served there.
inline std::string platform_placement(ho::RuntimePlatform platform, const char* android, const char* iphone) {
    if (platform == ho::RuntimePlatform::android) return android;
    if (platform == ho::RuntimePlatform::iphone) return iphone;
    return {};
}

// The interstitial's and the rewarded video's load, logged alike.
inline void load_placement(ho::World& world, const std::string& placement, ho::SecondaryLoadListener* listener) {
    ho::log_info("Loading Ad: {}", placement);
    ho::secondary_ads(world).load(placement, listener);
}

}  // namespace game
