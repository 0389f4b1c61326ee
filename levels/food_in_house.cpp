#include "levels/food_in_house.h"

#include "platform/physics/collider.h"
#include "shell/wiring.h"

namespace game {

void food_in_house::on_trigger_enter(ho::Collider& other) {
    if (!other.object().compare_tag("pick")) return;
    auto* director = require_one<wiring::level1>(world(), "food_in_house");
    if (!director) return;
    // Pick-up mode is not looked at: unlike the stored nut, the level goal counts food however it
    // came in.
    ++director->level_counter_lvl9;
    ++director->level_counter_lvl3;
}

void register_food_in_house(ho::Registry& registry) { registry.add<food_in_house>("food_in_house"); }

}  // namespace game
