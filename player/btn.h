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

    // The squirrel has been moved away (a passage): the water and house it was at are no longer
    // near, though the physics will say so only at its next step.
    void left_the_place();
    void fixed_update() override;

private:
    bool suspend_ground_check();
    // Set by a passage until the next physics step: the contacts of the step that moved the
    // squirrel are where it was.
    bool moved_away_ = false;
};

void register_btn(ho::Registry& registry);

}  // namespace game
