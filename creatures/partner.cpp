/*
 * Runs the partner frame by frame: scan for an enemy, check for death, then fight, stay with the
 * player or wait, in that order of preference. The scan sets enemy and attack_enemy together and
 * let_go clears both, which hands control back to following or waiting. Movement goes through the
 * navigation agent and the look through two animator flags. Bites reach the foe through its power
 * method, and the foe's bites come back through Power, which writes the health bar that the next
 * update reads.
 */
#include "creatures/partner.h"

#include "creatures/creature_senses.h"
#include "platform/core/world.h"
#include "shell/bite_flash.h"

namespace game {
namespace {

constexpr const char* who = "Partner";

}  // namespace

const char* Partner::to_string(Mood mood) {
    switch (mood) {
        case Mood::waiting: return "waiting";
        case Mood::standing: return "standing";
        case Mood::following: return "following";
        case Mood::running_at_enemy: return "running_at_enemy";
        case Mood::biting: return "biting";
        case Mood::dead: return "dead";
    }
    return "waiting";
}

// A missing bar reads as full; update returns before this matters.
float Partner::fill() const {
    const ho::Image* bar = Phealthbar.get();
    return bar ? bar->fill_amount() : 1.0f;
}

void Partner::start() {
    set_canvas(true);
    Agent.reset(get_component<ho::NavAgent>());
    Player.reset(find_tagged(world(), "Player"));
    // The animator sits on the model child, not on the partner's own object. Without that child
    // Anim is not set here.
    ho::Object* model = object().find("Spider_Model_Group");
    if (!model) {
        ho::log_error("{} on '{}': no child 'Spider_Model_Group'", who, object().path());
        return;
    }
    Anim.reset(model->get_component<ho::Animator>());
}

// Maxhealth comes from the field, not from the starting Health, so the two must agree for a full
// bar, and it must not be zero. With 100 and 100, a bite of 4 gives 0.96. Death is left to the
// next update.
void Partner::Power(float damage) {
    Health -= damage;
    if (ho::Image* bar = require_ref(Phealthbar, who, "Phealthbar")) bar->set_fill_amount(Health / Maxhealth);
    if (damage > 0.0f) flash_bitten(object());
}

// Takes effect on the next update without an enemy, since a fight comes before following.
void Partner::with_player(bool anim) { IsWith_Player = anim; }

void Partner::update() {
    if (!require_ref(Phealthbar, who, "Phealthbar")) return;
    sweep_emitters(Ray_rotater, 30.0f);
    if (!attack_enemy) {
        if (ho::Object* seen = scan_for(world(), Ray_rotater, distance_for_enemy, {"cat", "snake", "scorpion"}, enemy, Ray_Hit, object().layer())) {
            enemy.reset(seen);
            attack_enemy = true;
        }
    }
    // Checked after the scan but before acting, so a partner below 0.05 doesn't bite again.
    if (fill() < death_fill) {
        mood_ = Mood::dead;
        if (auto* damage = require_on_object<wiring::DamageManager>(&object(), who)) damage->Dead(0);
        return;
    }
    if (attack_enemy)
        fight();
    else if (IsWith_Player)
        stay_with_player();
    else {
        Idle_Ant();
        mood_ = Mood::waiting;
    }
}

void Partner::stay_with_player() {
    set_canvas(false);
    ho::Object* player = require_ref(Player, who, "Player");
    ho::NavAgent* agent = require_ref(Agent, who, "Agent");
    if (!player || !agent) return;
    Distance = glm::length(transform().position() - player->transform().position());
    // At a distance of 4 she stands, at 5 or 6 she follows at speed 3, and at 6.5 she follows at
    // speed 7.
    agent->set_speed(Distance > sprint_beyond ? sprint_speed : walk_speed);
    if (Distance >= follow_from) {
        Follow_Player();
        mood_ = Mood::following;
    } else {
        Idle_Ant();
        mood_ = Mood::standing;
    }
}

void Partner::fight() {
    ho::Object* target = enemy.get();
    if (!target) {
        // Its object is gone: nothing left to fight.
        let_go();
        return;
    }
    enmy_dist = glm::length(transform().position() - target->transform().position());
    if (!(enmy_dist < distance_for_enemy)) {
        let_go();
        return;
    }
    if (enmy_dist > bite_within) {
        set_canvas(false);
        set_pose(true, false);
        if (ho::NavAgent* agent = require_ref(Agent, who, "Agent")) agent->set_destination(target->transform().position());
        mood_ = Mood::running_at_enemy;
    } else {
        set_canvas(true);
        // Set before Attack_, which may let the enemy go; the mood still tells what she did this
        // frame.
        mood_ = Mood::biting;
        Attack_();
    }
}

// Both must be cleared. With only the flag down, scan_for would still see a held target and return
// nothing, so no new enemy could be taken.
void Partner::let_go() {
    attack_enemy = false;
    enemy.reset();
}

void Partner::Attack_() {
    ho::Object* target = require_ref(enemy, who, "enemy");
    if (!target) return;
    turn_toward(transform(), target->transform().position(), 2.0f * time().delta_time());
    set_pose(false, true);
    // A tagged target without an enemy component is faced with the bite pose but takes no damage.
    auto* foe = require_on_object<wiring::Enemy>(target, who);
    if (!foe) return;
    if (Fire_Rate) {
        foe->power(Attack_power);
        start_routine(Waitforfire());
        Fire_Rate = false;
    }
    // Let go once it is down to 30 %; the next scan may take it again, and Fire_Rate still paces the bites.
    const ho::Image* bar = foe->healthbar.get();
    // Read after the bite, so this frame's damage counts. An enemy with 20 health bitten for 4
    // goes 0.8, 0.6, 0.4, 0.2, and the fourth bite lets go. A foe with no bar is kept.
    if (bar && bar->fill_amount() <= let_go_fill) let_go();
}

void Partner::Follow_Player() {
    set_pose(true, false);
    ho::Object* player = require_ref(Player, who, "Player");
    ho::NavAgent* agent = require_ref(Agent, who, "Agent");
    // Sent again on every following frame, because the player moves and the destination is a fixed
    // point.
    if (player && agent) agent->set_destination(player->transform().position());
}

void Partner::Idle_Ant() { set_pose(false, false); }

// The wait is not tied to a target: letting go or taking a new enemy neither shortens nor restarts
// it.
ho::Routine Partner::Waitforfire() {
    co_await ho::wait_seconds(bite_interval);
    Fire_Rate = true;
}

// Writes both flags on each call, so no pose leaves the other one's flag behind. The callers use
// run, down or neither, not both.
void Partner::set_pose(bool run, bool down) {
    ho::Animator* anim = require_ref(Anim, who, "Anim");
    if (!anim) return;
    anim->set_bool("down", down);
    anim->set_bool("run", run);
}

void Partner::set_canvas(bool shown) {
    if (ho::Object* canvas = require_ref(Canvas, who, "Canvas")) canvas->set_active(shown);
}

// The strings are the names the scenes know, so a renamed member must keep its string. Distance,
// enmy_dist and Ray_Hit are worked out while running and are not registered.
void register_partner(ho::Registry& registry) {
    registry.add<Partner>("Partner")
        .field("Player", &Partner::Player)
        .field("enemy", &Partner::enemy)
        .field("Anim", &Partner::Anim)
        .field("Fire_Rate", &Partner::Fire_Rate)
        .field("IsWith_Player", &Partner::IsWith_Player)
        .field("attack_enemy", &Partner::attack_enemy)
        .field("Agent", &Partner::Agent)
        .field("Canvas", &Partner::Canvas)
        .field("Attack_power", &Partner::Attack_power)
        .field("distance_for_enemy", &Partner::distance_for_enemy)
        .field("Phealthbar", &Partner::Phealthbar)
        .field("Health", &Partner::Health)
        .field("Maxhealth", &Partner::Maxhealth)
        .field("Ray_rotater", &Partner::Ray_rotater)
        .op("Power", &Partner::Power)
        .op("with_player", &Partner::with_player)
        .op("Follow_Player", &Partner::Follow_Player)
        .op("Idle_Ant", &Partner::Idle_Ant)
        .op("Attack_", &Partner::Attack_);
}

}  // namespace game
