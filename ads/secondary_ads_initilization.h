#pragma once
// Starts the secondary network once per run with the game identifier the controller on the same
// object names, then loads the rewarded, interstitial and banner placements.

#include "platform/ads/secondary_ad_network.h"
#include "platform/core/registry.h"
#include "shell/wiring.h"

#include <string>

namespace game {

class SecondaryAdsInitilization : public ho::ComponentOf<SecondaryAdsInitilization>, public ho::SecondaryInitListener {
public:
    std::string _gameId;

    void awake() override;
    void InitializeAds();

    void OnInitializationComplete() override;
    void OnInitializationFailed(ho::SecondaryInitError error, const std::string& message) override;

private:
    ho::Ref<wiring::AdsController> controller_;
};

void register_secondary_ads_initilization(ho::Registry& registry);

}  // namespace game
