/*
 * Declares the one call that registers the creature components, with the registry only
 * forward-declared.
 */
#pragma once

namespace ho {
class Registry;
}

namespace game {

void register_creature_components(ho::Registry& registry);

}  // namespace game
