#pragma once
// The context buttons on the player squirrel: near food, water or the house its trigger shows the
// matching button, and hides it again when the contact ends. While touching food or water it also
// suspends the body's surface sticking for the physics steps that follow.

#include "platform/core/registry.h"
#include "shell/wiring.h"

namespace game {

class btn : public ho::ComponentOf<btn> {
public:
    // Fields, in the order the level scene knows them.
    ho::Ref<ho::Object> drink_button;
    ho::Ref<ho::Object> pick;
    ho::Ref<ho::Object> Enter_home;

    void on_trigger_enter(ho::Collider& other) override;
    void on_trigger_stay(ho::Collider& other) override;
    void on_trigger_exit(ho::Collider& other) override;

private:
    bool suspend_ground_check();
};

void register_btn(ho::Registry& registry);

}  // namespace game
