#pragma once
// The secondary network's interstitial placement: loaded once the network has started and again
// after every show, whatever became of it.

#include "platform/ads/secondary_ad_network.h"
#include "platform/core/registry.h"
#include "shell/wiring.h"

#include <string>

namespace game {

class SecondaryIntertisial : public ho::ComponentOf<SecondaryIntertisial, wiring::SecondaryIntertisial>,
                             public ho::SecondaryLoadListener,
                             public ho::SecondaryShowListener {
public:
    // "Interstitial_Android" or "Interstitial_iOS"; empty elsewhere.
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

void register_secondary_intertisial(ho::Registry& registry);

}  // namespace game
