/*
 * Each frame the distance to the player decides who drives the animal. Within range, update itself
 * sets the running speed and clip; once out of range it schedules PlayingWalkAnim, and from then
 * on that and PlayIdleAnim call each other through delayed invokes. relaxingConter links the two
 * sides: 0 keeps the cycle going, 1 lets it run out.
 */
#include "creatures/script_switcher.h"

#include "creatures/randommove.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "shell/wiring.h"

namespace game {
namespace {

constexpr const char* who = "ScriptSwitcher";

}  // namespace

void ScriptSwitcher::start() {
    mainPlayer.reset(find_tagged(world(), "Player"));
    // Must be 1 before PlayIdleAnim runs, or a 0 set by the scene would start the calming cycle
    // before any hunt.
    relaxingConter = 1;
    PlayIdleAnim();
}

void ScriptSwitcher::update() {
    ho::Object* player = require_ref(mainPlayer, who, "mainPlayer");
    if (!player) return;
    const float distance = glm::length(player->transform().position() - transform().position());
    if (distance <= static_cast<float>(huntDist)) {
        hunted_ = true;
        if (auto* wander = require_on_object<randommove>(&object(), who)) wander->set_enabled(true);
        if (auto* agent = require_on_object<ho::NavAgent>(&object(), who)) agent->set_enabled(true);
        relaxingConter = 1;
        set_speed(runSpeed);
        play("move", 0.0f);
    } else if (relaxingConter == 1 && hunted_) {
        // Dropping to 0 closes this branch, so one departure schedules one walk, not one for every
        // frame out of range.
        relaxingConter = 0;
        invoke("PlayingWalkAnim", calm_after);
    }
}

void ScriptSwitcher::PlayingWalkAnim() {
    set_speed(stroll_speed);
    play("move", 0.0f);
    // A call that comes due while the player is near finds 1 and schedules nothing more.
    if (relaxingConter == 0) invoke("PlayIdleAnim", walk_for);
}

void ScriptSwitcher::PlayIdleAnim() {
    play("idle", 0.3f);
    set_speed(0.0f);
    if (relaxingConter == 0) invoke("PlayingWalkAnim", idle_for);
}

const char* ScriptSwitcher::mood() const {
    if (!hunted_) return "resting";
    return relaxingConter == 1 ? "bolting" : "calming";
}

// At once for 0 seconds; either way only the clips of its own layer stop.
void ScriptSwitcher::play(const char* clip, float fade) {
    auto* anim = require_on_object<ho::Animator>(&object(), who);
    if (!anim) return;
    if (fade > 0.0f)
        anim->clips().cross_fade(clip, fade, ho::StopMode::same_layer);
    else
        anim->clips().play(clip, ho::StopMode::same_layer);
}

void ScriptSwitcher::set_speed(float speed) {
    if (auto* agent = require_on_object<ho::NavAgent>(&object(), who)) agent->set_speed(speed);
}

void register_script_switcher(ho::Registry& registry) {
    registry.add<ScriptSwitcher>("ScriptSwitcher")
        .field("relaxingConter", &ScriptSwitcher::relaxingConter)
        .field("huntDist", &ScriptSwitcher::huntDist)
        .field("runSpeed", &ScriptSwitcher::runSpeed)
        .field("mainPlayer", &ScriptSwitcher::mainPlayer)
        .op("PlayIdleAnim", &ScriptSwitcher::PlayIdleAnim)
        .op("PlayingWalkAnim", &ScriptSwitcher::PlayingWalkAnim);
}

}  // namespace game
