/*
 * Declares the single call that registers the player's component types.
 */
#pragma once

namespace ho {
class Registry;
}

namespace game {

void register_player_components(ho::Registry& registry);

}  // namespace game
