#pragma once
// Each level's plan for the autopilot, by "levelload" (0 for level 1): its targets and its errands.

#include "app/autopilot/plan.h"

#include <optional>

namespace game {

// The plan of the level, or nothing for a level the autopilot cannot play yet.
std::optional<Plan> plan_for_level(int levelload);

}  // namespace game
