#pragma once
// Stands in for the ad controller until the real one is authored: the single persistent instance
// that the menu and the level screen reach, which shows nothing and keeps a list of every call made
// to it (the dump's "ad_calls"), so the calls can be seen and tested before any network exists.
//
// The real controller replaces it in the menu scene: author it in this object's place. Like the
// real one it lives in the menu scene, outlives every scene load, and a second copy (the menu
// loaded again) removes itself.

#include "platform/core/registry.h"
#include "shell/wiring.h"

#include <string>
#include <vector>

namespace game {

class AdsRecorder : public ho::ComponentOf<AdsRecorder, wiring::AdsController> {
public:
    // Every call in order, by the operation's name.
    std::vector<std::string> calls;

    void awake() override;

    void HideBannerAdRec() override { record("HideBannerAdRec"); }
    void ShowInterstitialAd() override { record("ShowInterstitialAd"); }
    void ShowInterstitialAd_SecondaryPriority() override { record("ShowInterstitialAd_SecondaryPriority"); }
    void ShowRewardedAd() override { record("ShowRewardedAd"); }
    void GivenRewardSecondary() override { record("GivenRewardSecondary"); }

private:
    void record(const char* operation);
};

void register_ads_recorder(ho::Registry& registry);

}  // namespace game
