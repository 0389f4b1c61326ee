#pragma once
// Counts food entering the home for the level goals. It counts raw entries, once for every collider
// of an item, until something retags the item, so on a volume shared with Home it must run first.

#include "platform/core/registry.h"

namespace game {

class food_in_house : public ho::ComponentOf<food_in_house> {
public:
    void on_trigger_enter(ho::Collider& other) override;
};

void register_food_in_house(ho::Registry& registry);

}  // namespace game
