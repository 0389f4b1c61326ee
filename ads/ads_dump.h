#pragma once
// The headless dump's "ads" section: what the networks and the controller hold and show.

#include <nlohmann/json.hpp>

namespace ho {
class World;
}

namespace game {

// {"initialised": {"primary", "secondary"}, "banner", "banner_rect", "overlays", "showing",
//  "held", "app_open_expires", "consent", "consent_choice"}; null without an ad controller.
nlohmann::ordered_json dump_ads(ho::World& world);

}  // namespace game
