/*
 * Loads and shows the rewarded placement and turns a completed show into a reward. The path runs
 * from ShowAd through the network to OnAdsShowComplete, which calls the controller's
 * GivenRewardSecondary. Failures are logged and neither pay nor load again.
 */
#include "ads/secondary_rewarded.h"

#include "ads/secondary_placements.h"
#include "platform/ads/ad_services.h"
#include "platform/core/log.h"

namespace game {

void SecondaryRewarded::awake() {
    _adUnitId = platform_placement(world().service<ho::Device>().platform(), "Rewarded_Android", "Rewarded_iOS");
}

void SecondaryRewarded::LoadAd() { load_placement(world(), _adUnitId, this); }

void SecondaryRewarded::ShowAd() { ho::secondary_ads(world()).show(_adUnitId, this); }

void SecondaryRewarded::OnAdsAdLoaded(const std::string& placement) { ho::log_info("Ad Loaded: {}", placement); }

void SecondaryRewarded::OnAdsFailedToLoad(const std::string& placement, ho::SecondaryLoadError error,
                                          const std::string& message) {
    ho::log_info("Error loading Ad Unit {}: {} - {}", placement, ho::to_string(error), message);
}

void SecondaryRewarded::OnAdsShowFailure(const std::string& placement, ho::SecondaryShowError error,
                                         const std::string& message) {
    ho::log_info("Error showing Ad Unit {}: {} - {}", placement, ho::to_string(error), message);
}

// The next load is requested while this show is still running, so a show that is later skipped has
// already asked for its successor.
void SecondaryRewarded::OnAdsShowStart(const std::string&) { LoadAd(); }
void SecondaryRewarded::OnAdsShowClick(const std::string&) { LoadAd(); }

// Only a show sat out to the end pays; a skipped or unknown ending, or another placement's, does
// nothing at all.
void SecondaryRewarded::OnAdsShowComplete(const std::string& placement, ho::ShowCompletionState state) {
    // Both tests guard the reward. With _adUnitId "Rewarded_Android", a completed
    // "Rewarded_Android" pays, while a skipped one returns here before the reward and the load.
    if (placement != _adUnitId || state != ho::ShowCompletionState::completed) return;
    ho::log_info("{} rewarded ad completed", secondary_network_name);
    // The controller is looked up when the reward is due; without one nothing is paid, but the
    // load below still happens.
    if (auto* controller = find_one<wiring::AdsController>(world())) controller->GivenRewardSecondary();
    // Calls the network directly, so this reload does not write the "Loading Ad" line that LoadAd
    // does.
    ho::secondary_ads(world()).load(_adUnitId, this);
}

void register_secondary_rewarded(ho::Registry& registry) {
    registry.add<SecondaryRewarded>("SecondaryRewarded")
        .op("LoadAd", &SecondaryRewarded::LoadAd)
        .op("ShowAd", &SecondaryRewarded::ShowAd);
}

}  // namespace game
