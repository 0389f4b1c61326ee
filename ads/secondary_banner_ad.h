#pragma once
// The secondary network's banner: loaded once the network has started, shown by the controller
// when it has no banner of its own.

#include "platform/ads/secondary_ad_network.h"
#include "platform/core/registry.h"
#include "shell/wiring.h"

#include <string>

namespace game {

class SecondaryBannerAd : public ho::ComponentOf<SecondaryBannerAd, wiring::SecondaryBannerAd> {
public:
    ho::SecondaryBannerPosition _bannerPosition = ho::SecondaryBannerPosition::top_center;
    std::string _androidAdUnitId = "Banner_Android";
    // Copied from _androidAdUnitId on the first frame: the Android placement serves every platform.
    std::string _adUnitId;

    void start() override;
    void LoadBanner() override;
    void ShowBannerAd() override;
    void HideBannerAd();
};

void register_secondary_banner_ad(ho::Registry& registry);

}  // namespace game
