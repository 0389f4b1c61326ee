#include "player/collect_food.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <algorithm>

namespace game {
namespace {

constexpr const char* who = "Collect_food";

}  // namespace

bool Collect_food::set_eat(bool value) {
    ho::Animator* a = require_ref(anim, who, "anim");
    if (!a) return false;
    a->set_bool("eat", value);
    return true;
}

void Collect_food::on_trigger_enter(ho::Collider& other) {
    ho::Object& food = other.object();
    if (!food.compare_tag("pick")) return;
    auto* director = require_one<wiring::level1>(world(), who);
    if (!director) return;
    ho::Object* holder = require_ref(slot_partner, who, "slot_partner");
    if (!holder) return;
    // A spot in a tree that several levels share feeds only the level whose partner is there: food
    // handed to one switched off with her level would vanish into a hidden mouth.
    if (!holder->active_in_hierarchy()) return;

    // Counted on arrival, whether or not the partner gets to finish it.
    ++director->level_counter_lvl9;
    ++director->level_counter;
    eating = true;
    food.set_parent(holder, true);
    food.transform().set_local_position(ho::vec3(0.0f));
    if (auto* body = food.get_component<ho::RigidBody>()) {
        body->set_freeze_position(ho::AxisFlags::all());
        body->set_freeze_rotation(ho::AxisFlags::all());
    }
}

void Collect_food::on_trigger_stay(ho::Collider& other) {
    ho::Object& food = other.object();
    // Anything else in the volume, the partner included, ends the eating pose.
    if (!food.compare_tag("pick")) {
        set_eat(false);
        return;
    }
    if (!eating) return;

    ho::Object* partner_object = require_ref(partner, who, "partner");
    if (!partner_object) return;
    auto* eater = require_on_object<wiring::Partner>(partner_object, who);
    if (!eater) return;
    ho::Image* bar = require_ref(eater->Phealthbar, who, "Phealthbar");
    if (!bar) return;
    if (!set_eat(true)) return;
    eater->Health += health_per_step;
    bar->set_fill_amount(bar->fill_amount() + bar_per_step);
    ho::log_info("eating");

    // Per physics step, so the meal lasts the same game time at any frame rate.
    ho::Transform& t = food.transform();
    const ho::vec3 before = t.local_scale();
    const float k = std::clamp(time().delta_time() * shrink_rate, 0.0f, 1.0f);
    t.set_local_scale(before + (ho::vec3(shrink_target) - before) * k);
    if (before.x <= used_up_size && before.y <= used_up_size && before.z <= used_up_size) {
        set_eat(false);
        world().destroy(&food);
        // Retagged so the steps left before it goes at the end of the frame do not feed on it.
        food.set_tag("Untagged");
        eating = false;
    }
}

void register_collect_food(ho::Registry& registry) {
    registry.add<Collect_food>("Collect_food")
        .field("partner", &Collect_food::partner)
        .field("slot_partner", &Collect_food::slot_partner)
        .field("eating", &Collect_food::eating)
        .field("anim", &Collect_food::anim);
}

}  // namespace game
