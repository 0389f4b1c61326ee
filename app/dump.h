#pragma once
// The state printed by --dump: one JSON object whose names stay stable for scripts that read it.
// A part of the game that is not in the scene is null.

#include "platform/core/world.h"

#include <nlohmann/json.hpp>

namespace game {

nlohmann::ordered_json dump_state(ho::World& world);

}  // namespace game
