/*
 * Picks the interstitial's placement on waking, then loads and shows it with this component as the
 * listener for both. A show that ends asks for the next load, which keeps the cycle going without
 * the caller's help. Failures to load or show are logged and start nothing further.
 */
#include "ads/secondary_intertisial.h"

#include "ads/secondary_placements.h"
#include "platform/ads/ad_services.h"
#include "platform/core/log.h"

namespace game {

void SecondaryIntertisial::awake() {
    _adUnitId = platform_placement(world().service<ho::Device>().platform(), "Interstitial_Android", "Interstitial_iOS");
}

void SecondaryIntertisial::LoadAd() { load_placement(world(), _adUnitId, this); }

void SecondaryIntertisial::ShowAd() {
    ho::log_info("Showing Ad: {}", _adUnitId);
    // Nothing here checks that a load has finished; a show the network reports as failed comes
    // back through OnAdsShowFailure.
    ho::secondary_ads(world()).show(_adUnitId, this);
}

void SecondaryIntertisial::OnAdsAdLoaded(const std::string&) {}

void SecondaryIntertisial::OnAdsFailedToLoad(const std::string& placement, ho::SecondaryLoadError error,
                                             const std::string& message) {
    ho::log_info("Error loading Ad Unit: {} - {} - {}", placement, ho::to_string(error), message);
}

void SecondaryIntertisial::OnAdsShowFailure(const std::string& placement, ho::SecondaryShowError error,
                                            const std::string& message) {
    ho::log_info("Error showing Ad Unit {}: {} - {}", placement, ho::to_string(error), message);
}

void SecondaryIntertisial::OnAdsShowStart(const std::string&) {}
void SecondaryIntertisial::OnAdsShowClick(const std::string&) {}

// The completion state is ignored because no reward hangs on it: a skipped interstitial is
// replaced just like one watched to the end.
void SecondaryIntertisial::OnAdsShowComplete(const std::string&, ho::ShowCompletionState) { LoadAd(); }

void register_secondary_intertisial(ho::Registry& registry) {
    registry.add<SecondaryIntertisial>("SecondaryIntertisial")
        .op("LoadAd", &SecondaryIntertisial::LoadAd)
        .op("ShowAd", &SecondaryIntertisial::ShowAd);
}

}  // namespace game
