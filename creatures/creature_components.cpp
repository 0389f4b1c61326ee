/*
 * Hands one registry to the register function of each creature component in turn, so callers need
 * a single call; a new creature component gets its own line here.
 */
#include "creatures/creature_components.h"

#include "creatures/ant.h"
#include "creatures/damage_manager.h"
#include "creatures/enemy.h"
#include "creatures/partner.h"
#include "creatures/randommove.h"
#include "creatures/script_switcher.h"

namespace game {

void register_creature_components(ho::Registry& registry) {
    register_damage_manager(registry);
    register_enemy(registry);
    register_partner(registry);
    register_script_switcher(registry);
    register_randommove(registry);
    register_ant(registry);
}

}  // namespace game
