/*
 * On waking, picks the game identifier from the platform and the controller's Test flag, then
 * starts the network with this component as listener. The placements are loaded from the success
 * callback, so this component asks for none before the network is ready. A failed start is only
 * logged.
 */
#include "ads/secondary_ads_initilization.h"

#include "ads/secondary_banner_ad.h"
#include "ads/secondary_intertisial.h"
#include "ads/secondary_placements.h"
#include "ads/secondary_rewarded.h"
#include "platform/ads/ad_services.h"
#include "platform/core/log.h"

namespace game {

void SecondaryAdsInitilization::awake() {
    // Without a controller on the same object there is no identifier to use, so awake ends before
    // the network is touched.
    auto* controller = require_on_object<wiring::AdsController>(&object(), "SecondaryAdsInitilization");
    if (!controller) return;
    controller_.reset(controller);
    ho::SecondaryAdNetwork& network = ho::secondary_ads(world());
    switch (world().service<ho::Device>().platform()) {
        case ho::RuntimePlatform::android:
            // On Android, Test on gives the network's own test identifier and Test off gives
            // Andriod_SecondaryAD_ID; the iPhone branch works the same way with its own field.
            _gameId = controller->Test ? network.test_game_id() : controller->Andriod_SecondaryAD_ID;
            break;
        case ho::RuntimePlatform::iphone:
            _gameId = controller->Test ? network.test_game_id() : controller->IOS_SecondaryAD_ID;
            break;
        // _gameId keeps the value it already had; InitializeAds then decides through
        // is_supported() whether to start at all.
        case ho::RuntimePlatform::linux_player: break;
    }
    InitializeAds();
}

// Once per run: a duplicate controller's initialiser, on its way out, finds the network started.
void SecondaryAdsInitilization::InitializeAds() {
    ho::SecondaryAdNetwork& network = ho::secondary_ads(world());
    if (network.is_initialized() || !network.is_supported()) return;
    const wiring::AdsController* controller = controller_.get();
    // With no controller to ask, as when the operation is called before awake has found one, the
    // network starts in test mode. Passing this makes the two callbacks below arrive here.
    network.initialize(_gameId, controller ? controller->Test : true, this);
}

void SecondaryAdsInitilization::OnInitializationComplete() {
    ho::log_info("{} initialization complete.", secondary_network_name);
    // Each placement is optional: one missing from the world is skipped and the others still load.
    if (auto* rewarded = find_one<SecondaryRewarded>(world())) rewarded->LoadAd();
    if (auto* interstitial = find_one<SecondaryIntertisial>(world())) interstitial->LoadAd();
    if (auto* banner = find_one<SecondaryBannerAd>(world())) banner->LoadBanner();
}

void SecondaryAdsInitilization::OnInitializationFailed(ho::SecondaryInitError error, const std::string& message) {
    ho::log_info("{} Initialization Failed: {} - {}", secondary_network_name, ho::to_string(error), message);
}

void register_secondary_ads_initilization(ho::Registry& registry) {
    registry.add<SecondaryAdsInitilization>("SecondaryAdsInitilization")
        .field("_gameId", &SecondaryAdsInitilization::_gameId)
        .op("InitializeAds", &SecondaryAdsInitilization::InitializeAds);
}

}  // namespace game
