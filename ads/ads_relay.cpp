/*
 * Each handler finds the controller at the moment of the press and calls its method of the same
 * name. Nothing is cached, so no pointer here can outlast a controller that has gone. If the
 * lookup fails, the press is logged once and dropped.
 */
#include "ads/ads_relay.h"

#include "ads/ads_controller.h"
#include "platform/core/log.h"

namespace game {

AdsController* AdsRelay::controller() {
    // The instance is typed as the wiring interface, while the handlers need the concrete class. A
    // missing instance and one of another type both end as null and log the same error.
    auto* found = dynamic_cast<AdsController*>(wiring::AdsController::Instance(world()));
    if (!found) ho::log_error("AdsRelay '{}': no AdsController to pass the press to", object().path());
    return found;
}

void AdsRelay::ShowInterstitialAd() {
    if (auto* c = controller()) c->ShowInterstitialAd();
}
void AdsRelay::ShowRewardedAd() {
    if (auto* c = controller()) c->ShowRewardedAd();
}
void AdsRelay::ShowRewardedAd_SecondaryPriority() {
    if (auto* c = controller()) c->ShowRewardedAd_SecondaryPriority();
}
void AdsRelay::ShowRewardedInterstitialAd() {
    if (auto* c = controller()) c->ShowRewardedInterstitialAd();
}
void AdsRelay::ShowBannerRec() {
    if (auto* c = controller()) c->ShowBannerRec();
}
void AdsRelay::HideBannerAdRec() {
    if (auto* c = controller()) c->HideBannerAdRec();
}
void AdsRelay::LoadConsentScene() {
    if (auto* c = controller()) c->LoadConsentScene();
}

void register_ads_relay(ho::Registry& registry) {
    // The registry knows the operations by these strings, so a method can be renamed in C++ while
    // its string stays.
    registry.add<AdsRelay>("AdsRelay")
        .op("ShowInterstitialAd", &AdsRelay::ShowInterstitialAd)
        .op("ShowRewardedAd", &AdsRelay::ShowRewardedAd)
        .op("ShowRewardedAd_SecondaryPriority", &AdsRelay::ShowRewardedAd_SecondaryPriority)
        .op("ShowRewardedInterstitialAd", &AdsRelay::ShowRewardedInterstitialAd)
        .op("ShowBannerRec", &AdsRelay::ShowBannerRec)
        .op("HideBannerAdRec", &AdsRelay::HideBannerAdRec)
        .op("LoadConsentScene", &AdsRelay::LoadConsentScene);
}

}  // namespace game
