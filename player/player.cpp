#include "player/player.h"

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/saturate.h"
#include "player/btn.h"
#include "shell/saved_progress.h"

#include <algorithm>

namespace game {
namespace {

constexpr const char* who = "Player";

// Shows or hides an authored object; false (with an error line) when the scene did not set it.
bool set_shown(const ho::Ref<ho::Object>& ref, bool shown, std::string_view field) {
    ho::Object* object = require_ref(ref, who, field);
    if (!object) return false;
    object->set_active(shown);
    return true;
}

void set_colliders_enabled(ho::Object& item, bool enabled) {
    std::vector<ho::Collider*> colliders;
    item.get_components_in_children<ho::Collider>(colliders, true);
    for (ho::Collider* c : colliders) c->set_enabled(enabled);
}

// A food item is the tagged object that carries its body. Its parts (a cap, a stem) have colliders of
// their own, tagged too so that the home counts each one that enters; whichever part a probe meets,
// the item goes into the mouth whole. An item already stored or eaten is no longer tagged, and a
// part of it left tagged is not taken on its own.
ho::Object* food_item_hit(const ho::RaycastHit& hit) {
    ho::Object* part = hit.object;
    if (!part || !part->compare_tag("pick")) return nullptr;
    const ho::RigidBody* body = hit.rigidbody();
    if (!body) return part;
    ho::Object& item = body->object();
    return item.compare_tag("pick") ? &item : nullptr;
}

}  // namespace

void Player::awake() { progress(world()).set(keys::health, 30.0f); }

void Player::start() {
    Partner.reset(find_tagged(world(), "partner"));
    // Only where there is a partner to call: a level without one shows no such control.
    const bool partnered = progress(world()).get(keys::levelload) > 3 && Partner;
    if (!set_shown(Partner_btn, partnered, "Partner_btn")) return;
    if (!set_shown(No_coins, false, "No_coins")) return;
    ho::Image* bar = require_ref(waterbar, who, "waterbar");
    if (!bar) return;
    bar->set_fill_amount(progress(world()).get(keys::watergain, bar->fill_amount()));
}

void Player::update() {
    Partner.reset(find_tagged(world(), "partner"));
    ho::Image* water_bar = require_ref(waterbar, who, "waterbar");
    if (!water_bar) return;

    // Drinking is per frame, not per second: a faster frame rate drinks faster.
    if (drink) water_bar->set_fill_amount(water_bar->fill_amount() + drink_per_frame);
    // The hint waits while a message holds its place.
    if (!set_shown(drink_txt, water_bar->fill_amount() <= drink_hint_level && !message_shown(), "drink_txt")) return;
    if (!die_of_thirst_if_dry()) return;
    if (!check_health()) return;
    probe_for_food();
    carry_and_eat();
    show_stop_controls();
}

void Player::show_stop_controls() {
    if (ho::Object* stop = Stop_drinking.get()) stop->set_active(drink);
    if (ho::Object* stop = Stop_eating.get()) stop->set_active(eat && object_picked);
}

bool Player::kill_squirrel() {
    auto* damage = require_on_object<wiring::DamageManager>(&object(), who);
    if (!damage) return false;
    damage->Dead(0);
    return true;
}

bool Player::die_of_thirst_if_dry() {
    if (waterbar->fill_amount() > thirst_death_level) return true;
    if (!kill_squirrel()) return false;
    set_anim("die", true);
    if (waterbar->fill_amount() <= thirst_death_level) {
        auto* screen = require_one<wiring::Play_Screen>(world(), who);
        if (!screen) return false;
        screen->Onclick_Playscreen(3);
    }
    return true;
}

bool Player::check_health() {
    const float stored = progress(world()).get(keys::health);
    health = stored;
    ho::Image* bar = require_ref(healthbar, who, "healthbar");
    if (!bar) return false;
    bar->set_fill_amount(stored / maxhealth);
    // The store may hold more than 100 after a long meal; only this copy is limited.
    if (health >= 100.0f) {
        health = 100.0f;
    } else if (health <= 0.0f) {
        if (!kill_squirrel()) return false;
        health = 0.0f;
        set_anim("die", true);
        // The delayed call survives the deactivation that Dead has just done.
        invoke("Player_Die", 2.0f);
    }
    return true;
}

bool Player::cast_probe(const ho::Object& origin, float max_distance, ho::RaycastHit& out) {
    const ho::Transform& t = origin.transform();
    auto found = world().service<ho::PhysicsWorld>().raycast(t.position(), t.forward(), max_distance);
    out = found.value_or(ho::RaycastHit{});
    return found.has_value();
}

void Player::probe_for_food() {
    for (const auto& ray : Rays) {
        ho::Object* origin = ray.get();
        if (!origin) {
            log_missing(fmt::format("{}: an entry of 'Rays' is not set", who));
            return;
        }
        if (cast_probe(*origin, probe_distance, hit)) {
            ho::Object* found = food_item_hit(hit);
            if (found && !object_picked && Pickup) {
                ho::log_info("done");
                object_picked.reset(found);
                pickobj(found);
            }
        } else if (!Pickup) {
            // Only a ray into free space lets go of the food: facing a wall keeps it in the mouth.
            if (!set_shown(DROP, false, "DROP")) return;
            if (object_picked) pickobj_(object_picked.get());
        }
    }
}

void Player::carry_and_eat() {
    if (!Pickup) {
        set_shown(Eat_btn, false, "Eat_btn");
        return;
    }
    if (!set_shown(Pickupbtn, true, "Pickupbtn")) return;
    ho::Object* item = object_picked.get();
    if (!item) {
        set_shown(Eat_btn, false, "Eat_btn");
        return;
    }
    if (!set_shown(DROP, true, "DROP") || !set_shown(Eat_btn, true, "Eat_btn")) return;
    if (!eat) return;

    invoke("eat_effect", 0.5f);
    const float dt = time().delta_time();
    progress(world()).set(keys::health, progress(world()).get(keys::health) + 10.0f * dt);
    ho::log_info("eating");

    ho::Transform& t = item->transform();
    const ho::vec3 before = t.local_scale();
    const float k = std::clamp(2.0f * dt / 10.0f, 0.0f, 1.0f);
    t.set_local_scale(before + (ho::vec3(0.1f) - before) * k);
    if (before.x <= 0.5f && before.y <= 0.5f && before.z <= 0.5f) use_up_food(*item);
}

void Player::use_up_food(ho::Object& item) {
    set_shown(Eat_btn, false, "Eat_btn");
    set_anim("eat", false);
    Pickup = false;
    world().destroy(&item);
    set_shown(DROP, false, "DROP");
    eat = false;
    set_shown(Pickupbtn, false, "Pickupbtn");
    item.set_tag("Untagged");
    object_picked.reset();
    set_shown(Eat_btn, false, "Eat_btn");
}

void Player::Attack() {
    set_anim("attack", true);
    ++bites_made;
    for (const auto& ray : Rays) {
        ho::Object* origin = ray.get();
        if (!origin) {
            log_missing(fmt::format("{}: an entry of 'Rays' is not set", who));
            return;
        }
        invoke("Fire", 0.5f);
        if (!cast_probe(*origin, range, hitt)) continue;
        ho::Object* target = hitt.object;
        if (!target) continue;
        for (const char* kind : {"snake", "scorpion", "cat"}) {
            if (!target->compare_tag(kind)) continue;
            ho::log_info("{}", kind);
            auto* enemy = require_on_object<wiring::Enemy>(target, who);
            if (!enemy) return;
            enemy->power(2.0f);
            ++bites_landed;
            last_bitten.reset(target);
            break;
        }
    }
}

void Player::attack_false() { set_anim("attack", false); }

void Player::Pickup_btn() { Pickup = !Pickup; }

void Player::Eat_On() {
    set_anim("eat", true);
    eat = true;
}

void Player::Eat_Off() {
    set_anim("eat", false);
    eat = false;
}

void Player::Drink_On() {
    set_anim("down", true);
    drink = true;
    ho::Image* bar = require_ref(waterbar, who, "waterbar");
    if (!bar) return;
    progress(world()).set(keys::watergain, bar->fill_amount());
}

void Player::Drink_Off() {
    set_anim("down", false);
    drink = false;
}

// One message at a time, in the same place: the newer replaces the older and has its own two
// seconds.
void Player::show_message(const ho::Ref<ho::Object>& message) {
    Health_full();
    if (ho::Object* m = message.get()) m->set_active(true);
    cancel_invoke("Health_full");
    invoke("Health_full", 2.0f);
}

bool Player::message_shown() const {
    for (const auto* message : {&No_coins, &health_ful, &No_Nuts})
        if (const ho::Object* m = message->get(); m && m->active_self()) return true;
    return false;
}

void Player::Nut_increment() {
    auto progress_ = progress(world());
    const int coins = progress_.get(keys::coins);
    if (coins < nut_price) {
        show_message(No_coins);
        return;
    }
    progress_.set(keys::Nuts, ho::saturating_add(progress_.get(keys::Nuts), 1));
    progress_.set(keys::coins, ho::saturating_sub(coins, nut_price));
}

void Player::health_increment() {
    ho::Image* bar = require_ref(healthbar, who, "healthbar");
    if (!bar) return;
    auto progress_ = progress(world());
    if (bar->fill_amount() == 1.0f) {
        show_message(health_ful);
        return;
    }
    const int nuts = progress_.get(keys::Nuts);
    if (nuts >= 1) {
        progress_.set(keys::health, progress_.get(keys::health) + 10.0f);
        progress_.set(keys::Nuts, nuts - 1);
        return;
    }
    show_message(No_Nuts);
}

void Player::watchvideo() {
    auto progress_ = progress(world());
    progress_.set(keys::coins, ho::saturating_add(progress_.get(keys::coins), 70));
}

void Player::Is_with_player() {
    ho::Object* partner = Partner.get();
    if (!partner || !is_active_and_enabled()) return;
    if (!set_shown(Partner_btn, false, "Partner_btn")) return;
    auto* component = require_on_object<wiring::Partner>(partner, who);
    if (!component) return;
    component->IsWith_Player = !component->IsWith_Player;
}

void Player::power(float damage) { progress(world()).set(keys::health, health - damage); }

void Player::Player_Die() {
    auto* screen = require_one<wiring::Play_Screen>(world(), who);
    if (!screen) return;
    screen->Onclick_Playscreen(3);
}

void Player::spawn_projectile(const ho::Template& what, const ho::Ref<ho::Object>& at, float speed, const char* op) {
    const ho::Object* prototype = what.get();
    ho::Object* muzzle = at.get();
    if (!prototype || !muzzle) {
        log_missing(fmt::format("{}: {} needs its template and its point", who, op));
        return;
    }
    ho::Object* shot = world().instantiate(*prototype, muzzle->transform().position(), muzzle->transform().rotation());
    if (!shot) return;
    if (auto* body = shot->get_component<ho::RigidBody>()) body->set_velocity(muzzle->transform().forward() * speed);
    world().destroy(shot, 1.5f);
}

void Player::Fire() { spawn_projectile(rocketTemplate, Attack_point, 3.0f, "Fire"); }

void Player::eat_effect() { spawn_projectile(eatTemplate, eat_point, 2.0f, "eat_effect"); }

void Player::Health_full() {
    for (const auto* message : {&No_coins, &health_ful, &No_Nuts})
        if (ho::Object* m = message->get()) m->set_active(false);
}

void Player::pickobj(ho::Object* item) {
    object_picked.reset(item);
    if (!item) return;
    ho::Object* mouth = require_ref(slot, who, "slot");
    if (!mouth) return;
    set_colliders_enabled(*item, false);
    item->set_parent(mouth, true);
    item->transform().set_local_position(ho::vec3(0.0f));
    if (auto* body = item->get_component<ho::RigidBody>()) {
        body->set_use_gravity(false);
        body->set_kinematic(true);
    }
}

void Player::pickobj_(ho::Object*) {
    ho::Object* item = object_picked.get();
    if (item) {
        item->set_parent(nullptr, true);
        set_colliders_enabled(*item, true);
        if (auto* body = item->get_component<ho::RigidBody>()) {
            body->set_use_gravity(true);
            body->set_kinematic(false);
        }
    }
    object_picked.reset();
}

void Player::pass(bool& entered, const ho::Ref<ho::Object>& exit_point, const ho::Ref<ho::Object>& entry_point) {
    ho::Object* exit_ = require_ref(exit_point, who, "the passage's exit point");
    ho::Object* entry = require_ref(entry_point, who, "the passage's entry point");
    if (!exit_ || !entry) return;
    // The squirrel also takes the point's bearing: one climbing a trunk into a hollow would
    // otherwise arrive with its feet to the chamber's wall and stand on it.
    const ho::Object* to = entered ? exit_ : entry;
    if (entered)
        ho::log_info("on exit");
    else
        ho::log_info("on enter");
    transform().set_position(to->transform().position());
    transform().set_rotation(to->transform().rotation());
    if (ho::Object* cam = require_ref(camera, who, "camera")) {
        cam->transform().set_position(entry->transform().position());
        // A follow camera comes along to its target, which rode with the squirrel, and looks the
        // target's way: left at the entry point it would show the chamber from inside the squirrel,
        // or the bark from inside the chamber, and turn only slowly toward the squirrel's new side.
        if (auto* follow = cam->get_component<wiring::SmoothCamera>()) {
            cam->transform().set_position(follow->getCamTargetPosition());
            cam->transform().set_rotation(follow->getCamTargetRotation());
        }
    }
    entered = !entered;
    if (auto* context = object().get_component_in_children<btn>()) context->left_the_place();
}

void Player::on_trigger_enter(ho::Collider& other) {
    ho::Object& volume = other.object();
    // The first step on the ground is an enter, not a stay: the detach control, shown until the
    // squirrel first touches down, goes then, or a level started on that step would show it.
    if (volume.compare_tag("Terrain")) {
        on_ground_this_step_ = true;
        set_shown(De_Attach, false, "De_Attach");
    }
    if (volume.compare_tag("enter"))
        pass(On_enter, Point_Exit, Point_Entr);
    else if (volume.compare_tag("enter2"))
        pass(On_enter2, Point_Exit2, Point_Entr2);
    else if (volume.compare_tag("zone")) {
        if (ho::Object* z = require_ref(zone, who, "zone")) world().destroy(z);
    }
}

void Player::on_trigger_stay(ho::Collider& other) {
    if (!other.object().compare_tag("Terrain")) return;
    on_ground_this_step_ = true;
    set_shown(De_Attach, false, "De_Attach");
}

// The detach control is for letting go of a trunk or branch: it shows once the squirrel has been
// off the ground for a few physics steps, not on every trigger it leaves (the water, a passage),
// nor for the single step in which its contact with the ground flickers.
void Player::on_trigger_exit(ho::Collider&) {}

void Player::fixed_update() {
    steps_off_ground_ = on_ground_this_step_ ? 0 : steps_off_ground_ + 1;
    on_ground_this_step_ = false;
    if (steps_off_ground_ == let_go_after_steps) set_shown(De_Attach, true, "De_Attach");
}

void Player::set_anim(std::string_view name, bool value) {
    if (ho::Animator* a = require_ref(anim, who, "anim")) a->set_bool(name, value);
}

void register_player(ho::Registry& registry) {
    registry.add<Player>("Player")
        .field("Point_Entr", &Player::Point_Entr)
        .field("Point_Exit", &Player::Point_Exit)
        .field("Point_Entr2", &Player::Point_Entr2)
        .field("Point_Exit2", &Player::Point_Exit2)
        .field("anim", &Player::anim)
        .field("Rays", &Player::Rays)
        .field("slot", &Player::slot)
        .field("De_Attach", &Player::De_Attach)
        .field("Pickupbtn", &Player::Pickupbtn)
        .field("DROP", &Player::DROP)
        .field("nut_increse_btn", &Player::nut_increse_btn)
        .field("Attack_point", &Player::Attack_point)
        .field("rocketTemplate", &Player::rocketTemplate)
        .field("range", &Player::range)
        .field("maxhealth", &Player::maxhealth)
        .field("healthbar", &Player::healthbar)
        .field("Eat_btn", &Player::Eat_btn)
        .field("camera", &Player::camera)
        .field("zone", &Player::zone)
        .field("waterbar", &Player::waterbar)
        .field("No_coins", &Player::No_coins)
        .field("health_ful", &Player::health_ful)
        .field("No_Nuts", &Player::No_Nuts)
        .field("drink_txt", &Player::drink_txt)
        .field("Partner_btn", &Player::Partner_btn)
        .field("eat_point", &Player::eat_point)
        .field("eatTemplate", &Player::eatTemplate)
        .field("Stop_drinking", &Player::Stop_drinking)
        .field("Stop_eating", &Player::Stop_eating)
        .op("Attack", &Player::Attack)
        .op("attack_false", &Player::attack_false)
        .op("Pickup_btn", &Player::Pickup_btn)
        .op("Eat_On", &Player::Eat_On)
        .op("Eat_Off", &Player::Eat_Off)
        .op("Drink_On", &Player::Drink_On)
        .op("Drink_Off", &Player::Drink_Off)
        .op("Nut_increment", &Player::Nut_increment)
        .op("health_increment", &Player::health_increment)
        .op("watchvideo", &Player::watchvideo)
        .op("Is_with_player", &Player::Is_with_player)
        .op("power", &Player::power)
        .op("Player_Die", &Player::Player_Die)
        .op("Fire", &Player::Fire)
        .op("eat_effect", &Player::eat_effect)
        .op("Health_full", &Player::Health_full);
}

}  // namespace game
