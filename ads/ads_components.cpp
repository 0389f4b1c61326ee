/*
 * Gathers the registration of the advertising components into one call, so a caller passes its
 * registry once.
 */
#include "ads/ads_components.h"

#include "ads/ad_overlay.h"
#include "ads/ads_controller.h"
#include "ads/ads_relay.h"
#include "ads/adsshow.h"
#include "ads/gdpr_script.h"
#include "ads/loadingadsoff.h"
#include "ads/privacy_choices.h"
#include "ads/secondary_ads_initilization.h"
#include "ads/secondary_banner_ad.h"
#include "ads/secondary_intertisial.h"
#include "ads/secondary_rewarded.h"

namespace game {

void register_ads_components(ho::Registry& registry) {
    // Nothing registers itself: a component joins this set only by its own register function being
    // called here, so a new one needs both its include and its line.
    register_ads_controller(registry);
    register_secondary_ads_initilization(registry);
    register_secondary_banner_ad(registry);
    register_secondary_intertisial(registry);
    register_secondary_rewarded(registry);
    register_gdpr_script(registry);
    register_adsshow(registry);
    register_loadingadsoff(registry);
    register_ad_overlay(registry);
    register_ads_relay(registry);
    register_privacy_choices(registry);
}

}  // namespace game
