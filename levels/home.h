#pragma once
// The squirrel's home in its tree: food dropped into it becomes one stored nut. Food still held in
// pick-up mode is not stored.

#include "platform/core/registry.h"

namespace game {

class Home : public ho::ComponentOf<Home> {
public:
    void on_trigger_enter(ho::Collider& other) override;
};

void register_home(ho::Registry& registry);

}  // namespace game
