/*
 * Takes a notice's object out of the world and registers that removal as the Dismiss operation.
 */
#include "ads/ad_overlay.h"

#include "platform/core/world.h"

namespace game {

void AdOverlay::Dismiss() { world().destroy(&object()); }

void register_ad_overlay(ho::Registry& registry) {
    registry.add<AdOverlay>("AdOverlay").op("Dismiss", &AdOverlay::Dismiss);
}

}  // namespace game
