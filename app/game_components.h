#pragma once

namespace ho {
class Registry;
}

namespace game {

// Registers every component class, the engine's and the game's, so scene files, buttons, delayed
// calls and the script can name them. Safe to call more than once.
void register_game_components(ho::Registry& registry);

}  // namespace game
