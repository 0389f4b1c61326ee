#pragma once
// The secondary network's rewarded placement. A show that runs to completion pays through the ad
// controller; it is loaded again when a show starts, on a click and after a paid completion.

#include "platform/ads/secondary_ad_network.h"
#include "platform/core/registry.h"
#include "shell/wiring.h"

#include <string>

namespace game {

class SecondaryRewarded : public ho::ComponentOf<SecondaryRewarded, wiring::SecondaryRewarded>,
                          public ho::SecondaryLoadListener,
                          public ho::SecondaryShowListener {
public:
    // "Rewarded_Android" or "Rewarded_iOS"; empty elsewhere.
    std::string _adUnitId;

    void awake() override;
    void LoadAd();
    void ShowAd() override;

    void OnAdsAdLoaded(const std::string& placement) override;
    void OnAdsFailedToLoad(const std::string& placement, ho::SecondaryLoadError error, const std::string& message) override;
    void OnAdsShowFailure(const std::string& placement, ho::SecondaryShowError error, const std::string& message) override;
    void OnAdsShowStart(const std::string& placement) override;
    void OnAdsShowClick(const std::string& placement) override;
    void OnAdsShowComplete(const std::string& placement, ho::ShowCompletionState state) override;
};

void register_secondary_rewarded(ho::Registry& registry);

}  // namespace game
