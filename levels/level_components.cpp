/*
 * Gathers the registration of three level components behind one call, so callers need none of
 * their headers.
 */
#include "levels/level_components.h"

#include "levels/food_in_house.h"
#include "levels/home.h"
#include "levels/level1.h"

namespace game {

void register_level_components(ho::Registry& registry) {
    register_home(registry);
    register_food_in_house(registry);
    register_level1(registry);
}

}  // namespace game
