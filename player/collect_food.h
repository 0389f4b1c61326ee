#pragma once
// The partner's feeding spot: a trigger volume where the player drops food for the partner. Food that
// arrives counts for the level's goals and is held at the partner's mouth, frozen; while it stays
// the partner eats it, gaining health every physics step, until it has shrunk away.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "shell/wiring.h"

namespace game {

class Collect_food : public ho::ComponentOf<Collect_food> {
public:
    // Fields, in the order the level scene knows them.
    ho::Ref<ho::Object> partner;
    ho::Ref<ho::Object> slot_partner;
    bool eating = false;
    ho::Ref<ho::Animator> anim;

    void on_trigger_enter(ho::Collider& other) override;
    void on_trigger_stay(ho::Collider& other) override;

    static constexpr float health_per_step = 30.0f;
    static constexpr float bar_per_step = 0.1f;
    // The scale food shrinks toward, and the size (every axis) below which it is used up.
    static constexpr float shrink_target = 0.001f;
    static constexpr float used_up_size = 0.1f;
    // Fraction of the way to the target per second of game time.
    static constexpr float shrink_rate = 5.0f / 10.0f;

private:
    bool set_eat(bool value);
};

void register_collect_food(ho::Registry& registry);

}  // namespace game
