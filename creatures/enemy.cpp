/*
 * Runs a hostile creature frame by frame. Each update measures the distance to the player, pins or
 * frees the player's body, scans for a partner, checks for death, and then acts on the partner if
 * one is held or on the player if not. Enemy_insight and Enemy_ are set together by the scan and
 * cleared together by release_partner. Bites on either target share firerate, so there is one
 * cool-down for both. Damage comes in through power, which writes the health bar; the next update
 * reads the bar back to decide on death.
 */
#include "creatures/enemy.h"

#include "creatures/creature_senses.h"
#include "platform/core/world.h"
#include "shell/bite_flash.h"

namespace game {
namespace {

constexpr const char* who = "Enemy";

void set_shown(const ho::Ref<ho::Object>& object, bool shown) {
    if (ho::Object* o = require_ref(object, who, "canvas")) o->set_active(shown);
}

}  // namespace

// The switch has no default, so a compiler with switch warnings on can point out a mood added
// later without a name here.
const char* Enemy::to_string(Mood mood) {
    switch (mood) {
        case Mood::idle: return "idle";
        case Mood::chasing: return "chasing";
        case Mood::biting: return "biting";
        case Mood::hunting_partner: return "hunting_partner";
        case Mood::biting_partner: return "biting_partner";
        case Mood::dead: return "dead";
    }
    return "idle";
}

// A missing bar reads as full, so it can't be mistaken for death.
float Enemy::fill() const {
    const ho::Image* bar = healthbar.get();
    return bar ? bar->fill_amount() : 1.0f;
}

// The clip's own copy takes the layer and wrap; looked up by its name, as the enemy plays it.
void Enemy::configure_clip(const std::string& name, int layer) {
    ho::ClipPlayer& clips = anim->clips();
    const ho::Clip* found = clips.clip(name);
    if (!found) {
        ho::log_error("{} on '{}': its clip player has no clip '{}'", who, object().path(), name);
        return;
    }
    ho::Clip configured = *found;
    configured.layer = layer;
    configured.wrap = ho::WrapMode::loop;
    clips.add_clip(std::move(configured));
}

void Enemy::start() {
    // Taken before the early returns below, because power divides by it. With the default health
    // of 20, a blow of 4 gives 16 / 20, a fill of 0.8.
    maxhealth = health;
    if (!require_ref(anim, who, "anim")) return;
    configure_clip(idle, 14);
    configure_clip(move, 15);
    configure_clip(attack, 16);
    rig.reset(get_component<ho::RigidBody>());
    agent_.reset(get_component<ho::NavAgent>());
    // Without a bar the set-up ends here and Player is not looked up; update does nothing without
    // either of them.
    ho::Image* bar = require_ref(healthbar, who, "healthbar");
    if (!bar) return;
    bar->set_fill_amount(1.0f);
    Player.reset(find_tagged(world(), "Player"));
    firerate = true;
    set_shown(canvas, false);
}

// The blow itself doesn't kill: the next update sees a fill below 0.1 and calls Dead. Neither
// health nor the fill is clamped here, so a large blow passes a negative fill to the bar. Zero or
// negative damage still rewrites the bar but doesn't flash.
void Enemy::power(float damage) {
    health -= damage;
    if (ho::Image* bar = require_ref(healthbar, who, "healthbar")) bar->set_fill_amount(health / maxhealth);
    if (damage > 0.0f) flash_bitten(object());
}

namespace {

// Many enemies write the same flags on the squirrel every frame; only a change reaches the physics.
void freeze_position(ho::RigidBody& body, const ho::AxisFlags& axes) {
    if (body.freeze_position() != axes) body.set_freeze_position(axes);
}
void freeze_rotation(ho::RigidBody& body, const ho::AxisFlags& axes) {
    if (body.freeze_rotation() != axes) body.set_freeze_rotation(axes);
}

}  // namespace

// Within 3 both position and rotation are frozen; from 3 outward the position is freed and the
// rotation flags stay as they were. The death check has to come last, to override a pin made just
// above: Dead switches this object off, so no later frame of this enemy would undo it.
void Enemy::pin_player(ho::Object& player) {
    ho::RigidBody* body = require_on_object<ho::RigidBody>(&player, who);
    if (!body) return;
    if (Distance < pin_reach) {
        freeze_position(*body, ho::AxisFlags::all());
        freeze_rotation(*body, ho::AxisFlags::all());
    } else {
        freeze_position(*body, {});
    }
    // Dying this frame lets the squirrel go.
    if (fill() < death_fill) freeze_position(*body, {});
}

ho::NavAgent* Enemy::require_agent() const {
    ho::NavAgent* a = agent_.get();
    if (!a) ho::log_error("{}: '{}' has no NavAgent", who, object().path());
    return a;
}

void Enemy::update() {
    ho::Object* player = require_ref(Player, who, "Player");
    if (!player || !require_ref(healthbar, who, "healthbar")) return;
    // Measured first, since both pin_player and act_on_player decide by it.
    Distance = glm::length(transform().position() - player->transform().position());
    pin_player(*player);

    sweep_emitters(Ray_rotater, 20.0f);
    // The scan runs only while no partner is held. Its ray length, attack_Enemy_dist, is also the
    // distance at which act_on_partner gives up.
    if (!Enemy_insight) {
        if (ho::Object* seen = scan_for(world(), Ray_rotater, attack_Enemy_dist, {"partner"}, Enemy_, hit, object().layer())) {
            Enemy_.reset(seen);
            Enemy_insight = true;
        }
    }

    // Checked before acting, so a dying enemy neither moves nor bites in this frame.
    if (fill() < death_fill) {
        mood_ = Mood::dead;
        if (auto* damage = require_on_object<wiring::DamageManager>(&object(), who)) damage->Dead(0);
        return;
    }
    if (Enemy_insight)
        act_on_partner();
    else
        act_on_player();
}

// With the limits 8 and 2, a distance of 9 idles, 8 or 5 chases and 1.5 bites. Chasing leaves the
// canvas as it was.
void Enemy::act_on_player() {
    if (Distance > sight) {
        Idle();
        set_shown(canvas, false);
        mood_ = Mood::idle;
    } else if (Distance > bite_reach) {
        Chase();
        mood_ = Mood::chasing;
    } else if (Distance < bite_reach) {
        Attacked();
        set_shown(canvas, true);
        mood_ = Mood::biting;
    }
    // At exactly 2 it does nothing this frame.
}

void Enemy::act_on_partner() {
    ho::Object* target = Enemy_.get();
    if (!target) {
        release_partner();
        return;
    }
    Dist_1 = glm::length(transform().position() - target->transform().position());
    // Written as a negated "less than" so that a distance of exactly attack_Enemy_dist, or one
    // that is not a number, lets go as well.
    if (!(Dist_1 < attack_Enemy_dist)) {
        release_partner();
        return;
    }
    if (Dist_1 > partner_chase_beyond) {
        cross_fade(move, 0.5f);
        if (ho::NavAgent* a = agent()) a->set_destination(target->transform().position());
        set_shown(canvas, false);
        mood_ = Mood::hunting_partner;
    } else if (Dist_1 < partner_bite_within) {
        set_shown(canvas, true);
        cross_fade(attack, 0.3f);
        turn_toward(target->transform().position(), 3.0f);
        // Waitforfire sets firerate again after the length of one attack clip; until then the
        // enemy only turns and plays the clip.
        if (firerate) {
            if (auto* partner = on_object<wiring::Partner>(target)) partner->Power(attack_power);
            start_routine(Waitforfire());
            // Spent even on a target that is not a partner.
            firerate = false;
        }
        mood_ = Mood::biting_partner;
    }
    // Between 3.5 and 3.6 it keeps its clip and destination.
    const auto* partner = Enemy_ ? on_object<wiring::Partner>(Enemy_.get()) : nullptr;
    // Read after the bite, so this frame's damage counts. With a maximum of 100 and bites of 4, a
    // fill of 0.08 keeps the hold and the next bite, at 0.04, ends it. A target with no partner
    // component or no bar is held until it is gone or out of range.
    const ho::Image* bar = partner ? partner->Phealthbar.get() : nullptr;
    if (!Enemy_ || (bar && bar->fill_amount() <= partner_release_fill)) release_partner();
}

// The flag and the reference go together: update scans again only with the flag down, and scan_for
// returns nothing while a target is still held.
void Enemy::release_partner() {
    set_shown(canvas, false);
    Enemy_insight = false;
    Enemy_.reset();
}

void Enemy::Chase() {
    ho::Object* player = require_ref(Player, who, "Player");
    ho::NavAgent* a = require_agent();
    if (!player || !a) return;
    // Undoes the stop made by Attacked; without it the agent would stay halted after the player
    // steps back out of reach.
    a->set_stopped(false);
    cross_fade(move, 0.5f);
    turn_toward(player->transform().position(), 10.0f);
    a->set_destination(player->transform().position());
}

// Stops the agent and drops its path, so the enemy turns on the spot. Being close is not enough
// for a bite: the ray from point must hit an object tagged Player. The last-stand check at the end
// comes after that ray test but outside the cool-down, so it also runs on frames without a bite.
void Enemy::Attacked() {
    ho::Object* player = require_ref(Player, who, "Player");
    ho::NavAgent* a = require_agent();
    ho::Object* origin = require_ref(point, who, "point");
    if (!player || !a || !origin) return;
    a->set_stopped(true);
    a->reset_path();
    turn_toward(player->transform().position(), 3.0f);
    cross_fade(attack, 0.5f);
    if (!cast_into(world(), origin->transform().position(), origin->transform().forward(), bite_ray_length, hit)) return;
    if (!hit.object || !hit.object->compare_tag("Player")) return;
    if (firerate) {
        if (auto* bitten = require_on_object<wiring::Player>(hit.object, who)) bitten->power(player_bite);
        start_routine(Waitforfire());
        firerate = false;
    }
    // Its last stand: the bar is left as it is, but the next blow of any size empties it.
    if (fill() <= last_stand_fill) health = 0.0f;
}

// Freezes the enemy's own body, not the player's as pin_player does.
void Enemy::Idle() {
    if (ho::RigidBody* body = require_ref(rig, who, "rig")) {
        freeze_position(*body, ho::AxisFlags::all());
        freeze_rotation(*body, ho::AxisFlags::all());
    }
    cross_fade(idle, 0.1f);
}

ho::Routine Enemy::Waitforfire() {
    const ho::Animator* a = anim.get();
    // The bite pace follows the attack clip, so a longer clip means slower bites. Without an
    // animator the wait is zero seconds.
    co_await ho::wait_seconds(a ? a->clips().length(attack) : 0.0f);
    firerate = true;
}

void Enemy::turn_toward(const ho::vec3& target, float factor) {
    // Scaling by the frame time keeps the turn rate roughly even across frame rates. At 0.02 s a
    // factor of 10 covers 0.2 of the remaining turn, and a factor of 3 covers 0.06.
    game::turn_toward(transform(), target, time().delta_time() * factor);
}

void Enemy::cross_fade(const std::string& clip, float seconds) {
    // The three clips are set up on different layers, so the fade has to stop all layers for the
    // previous clip to end.
    if (ho::Animator* a = require_ref(anim, who, "anim")) a->clips().cross_fade(clip, seconds, ho::StopMode::all_layers);
}

// The strings are the names the scenes know, so renaming a C++ member must leave its string alone.
// Values worked out while running, such as Distance, Dist_1 and hit, are not registered. A scene's
// maxhealth, rig, Player and firerate are overwritten when start runs to its end.
void register_enemy(ho::Registry& registry) {
    registry.add<Enemy>("Enemy")
        .field("healthbar", &Enemy::healthbar)
        .field("health", &Enemy::health)
        .field("maxhealth", &Enemy::maxhealth)
        .field("Enemy_", &Enemy::Enemy_)
        .field("Ray_rotater", &Enemy::Ray_rotater)
        .field("rig", &Enemy::rig)
        .field("attack_Enemy_dist", &Enemy::attack_Enemy_dist)
        .field("attack_power", &Enemy::attack_power)
        .field("Player", &Enemy::Player)
        .field("canvas", &Enemy::canvas)
        .field("point", &Enemy::point)
        .field("firerate", &Enemy::firerate)
        .field("Enemy_insight", &Enemy::Enemy_insight)
        .field("anim", &Enemy::anim)
        .field("move", &Enemy::move)
        .field("attack", &Enemy::attack)
        .field("idle", &Enemy::idle)
        .op("power", &Enemy::power)
        .op("Chase", &Enemy::Chase)
        .op("Attacked", &Enemy::Attacked)
        .op("Idle", &Enemy::Idle);
}

}  // namespace game
