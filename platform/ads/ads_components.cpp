/*
 * Passes the registry on to the advert's and the consent dialog's own registration functions.
 */
#include "platform/ads/ads_components.h"

#include "platform/ads/advert.h"
#include "platform/ads/consent_dialog.h"

namespace ho {

void register_ads_components(Registry& registry) {
    register_advert(registry);
    register_consent_dialog(registry);
}

}  // namespace ho
