/*
 * Declares the one call that registers the advertising components.
 */
#pragma once

namespace ho {
class Registry;
}

namespace game {

void register_ads_components(ho::Registry& registry);

}  // namespace game
