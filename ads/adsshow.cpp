/*
 * Enabling starts a routine that asks for one interstitial a frame later; disabling acts at once,
 * and only with RecBanner set. Both do nothing without a controller.
 */
#include "ads/adsshow.h"

#include "shell/wiring.h"

namespace game {

void Adsshow::on_enable() { start_routine(delayenable()); }

ho::Routine Adsshow::delayenable() {
    co_await ho::next_frame();
    // Looked up after the wait, so the controller used is the one present in that later frame.
    auto* controller = wiring::AdsController::Instance(world());
    if (!controller) co_return;
    if (Secondarypiror)
        controller->ShowInterstitialAd_SecondaryPriority();
    else
        controller->ShowInterstitialAd();
}

void Adsshow::on_disable() {
    if (!RecBanner) return;
    if (auto* controller = wiring::AdsController::Instance(world())) controller->HideBannerAdRec();
}

void register_adsshow(ho::Registry& registry) {
    registry.add<Adsshow>("Adsshow")
        .field("RecBanner", &Adsshow::RecBanner)
        .field("Secondarypiror", &Adsshow::Secondarypiror);
}

}  // namespace game
