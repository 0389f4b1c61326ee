#include "creatures/creature_components.h"

#include "creatures/damage_manager.h"

namespace game {

void register_creature_components(ho::Registry& registry) { register_damage_manager(registry); }

}  // namespace game
