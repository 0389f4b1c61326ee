/*
 * Shows and hides three buttons as colliders tagged pick, water and house enter, stay in and leave
 * the trigger. Stay repeats the showing and, for pick and water, turns the Spider's ground check
 * off. left_the_place mutes enter and stay until the next fixed_update.
 */
#include "player/btn.h"

#include "platform/physics/collider.h"

namespace game {
namespace {

constexpr const char* who = "btn";

bool set_shown(const ho::Ref<ho::Object>& ref, bool shown, std::string_view field) {
    ho::Object* object = require_ref(ref, who, field);
    if (!object) return false;
    object->set_active(shown);
    return true;
}

}  // namespace

bool btn::suspend_ground_check() {
    auto* spider = require_one<wiring::Spider>(world(), who);
    if (!spider) return false;
    spider->groundCheckOn = false;
    return true;
}

void btn::on_trigger_enter(ho::Collider& other) {
    if (moved_away_) return;
    ho::Object& near = other.object();
    if (near.compare_tag("pick"))
        set_shown(pick, true, "pick");
    else if (near.compare_tag("water"))
        set_shown(drink_button, true, "drink_button");
    else if (near.compare_tag("house"))
        set_shown(Enter_home, true, "Enter_home");
}

void btn::on_trigger_stay(ho::Collider& other) {
    // Shown again every step: eating food up or storing it at home hides the pick-up button while
    // the squirrel may still be next to other food.
    if (moved_away_) return;
    ho::Object& near = other.object();
    if (near.compare_tag("pick")) {
        // Without a Spider the pick button is not shown from here; the water case shows its button
        // first and needs no Spider for it.
        if (!suspend_ground_check()) return;
        set_shown(pick, true, "pick");
    } else if (near.compare_tag("water")) {
        if (!set_shown(drink_button, true, "drink_button")) return;
        suspend_ground_check();
    } else if (near.compare_tag("house")) {
        set_shown(Enter_home, true, "Enter_home");
    }
}

// Not held back by moved_away_, so an exit that comes after left_the_place still hides its button.
void btn::on_trigger_exit(ho::Collider& other) {
    ho::Object& near = other.object();
    if (near.compare_tag("pick"))
        set_shown(pick, false, "pick");
    else if (near.compare_tag("water"))
        set_shown(drink_button, false, "drink_button");
    else if (near.compare_tag("house"))
        set_shown(Enter_home, false, "Enter_home");
}

void btn::left_the_place() {
    moved_away_ = true;
    // `pick` is not in this list, so its button keeps its state. An unset button is skipped.
    for (const auto* button : {&drink_button, &Enter_home})
        if (ho::Object* b = button->get()) b->set_active(false);
}

// Ends the mute: trigger calls arriving between left_the_place and this step can't bring the
// hidden buttons back.
void btn::fixed_update() { moved_away_ = false; }

void register_btn(ho::Registry& registry) {
    registry.add<btn>("btn")
        .field("drink_button", &btn::drink_button)
        .field("pick", &btn::pick)
        .field("Enter_home", &btn::Enter_home);
}

}  // namespace game
