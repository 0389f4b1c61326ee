#pragma once
// The autopilot's way through the menu to a level, as a player goes: past the consent form and any
// advert, PLAY and START when the menu opens on its main screen, a moment for the level buttons to
// slide in, the level's button (the first level's where that one is still locked), PLAY.

#include "app/autopilot/plan.h"

namespace game {

Plan plan_for_menu(int levelload);

}  // namespace game
