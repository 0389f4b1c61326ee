#pragma once
// Passes a scene's button presses on to the single ad controller. A button bound straight to the
// controller authored in the menu would reach the copy that a second visit to the menu brings,
// which removes itself at once; bound here, it reaches the controller that persists.

#include "platform/core/registry.h"

namespace game {

class AdsController;

class AdsRelay : public ho::ComponentOf<AdsRelay> {
public:
    void ShowInterstitialAd();
    void ShowRewardedAd();
    void ShowRewardedAd_SecondaryPriority();
    void ShowRewardedInterstitialAd();
    void ShowBannerRec();
    void HideBannerAdRec();
    void LoadConsentScene();

private:
    AdsController* controller();
};

void register_ads_relay(ho::Registry& registry);

}  // namespace game
