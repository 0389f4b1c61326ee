#pragma once
// Each level's plan for the autopilot, by "levelload" (0 for level 1): its targets and its errands.
// The spots it steers by are the level scene's named objects (a hollow tree's door step, the river's
// edge), read as the plan is made.

#include "app/autopilot/plan.h"

#include <optional>

namespace game {

// The plan of the level, or nothing for a level the autopilot cannot play: none written yet, or a
// spot the scene lacks (logged).
std::optional<Plan> plan_for_level(ho::World& world, int levelload);

}  // namespace game
