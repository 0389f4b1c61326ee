#include "player/squirrel.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "shell/wiring.h"

#include <initializer_list>

namespace game {

namespace {

constexpr std::string_view who = "Squirrel";

enum class Follow { none, stand, stand_then_idle };

struct Block {
    std::initializer_list<ho::KeyCode> keys;  // any one of them held
    const char* on;
    std::initializer_list<const char*> off;  // cleared in this order, after `on` is set
    Follow follow = Follow::none;
};

using ho::KeyCode;

// Tried in this order every frame, each on its own: when several keys are held, a later block
// overwrites what an earlier one set. The lists are kept exactly as the poses were tuned, repeats
// included.
const Block blocks[] = {
    {{KeyCode::UpArrow}, "run", {"idle", "runleft", "runright", "walk", "left", "right", "stand", "eat"}},
    {{KeyCode::DownArrow, KeyCode::S}, "idle", {"run", "runleft", "runright", "walk", "left", "right", "stand", "eat"}},
    {{KeyCode::LeftArrow}, "runleft", {"runright", "run", "idle", "walk", "left", "right", "stand", "eat", "stand"}},
    {{KeyCode::RightArrow}, "runright", {"runleft", "run", "idle", "walk", "left", "right", "stand", "eat"}},
    {{KeyCode::W}, "walk", {"left", "right", "run", "runleft", "runright", "idle", "stand", "eat"}},
    {{KeyCode::A}, "left", {"walk", "right", "run", "runleft", "runright", "idle", "stand", "eat"}},
    {{KeyCode::D}, "right", {"left", "walk", "run", "runleft", "runright", "idle", "stand", "eat"}},
    {{KeyCode::Alpha1}, "up", {"walk", "right", "left", "run", "runleft", "runright", "idle"}, Follow::stand},
    {{KeyCode::Alpha2}, "down", {"up", "walk", "right", "run", "runleft", "runright", "idle", "stand"},
     Follow::stand_then_idle},
    {{KeyCode::Alpha3}, "eat", {"down", "up", "walk", "right", "left", "run", "runleft", "runright", "idle", "stand"}},
    {{KeyCode::Alpha0}, "die", {"run", "runleft", "runright"}},
};

}  // namespace

void Squirrel::start() { squirrel.reset(require_on_object<ho::Animator>(&object(), who)); }

void Squirrel::set(std::string_view name, bool value) {
    if (ho::Animator* a = squirrel.get()) a->set_bool(name, value);
}

void Squirrel::update() {
    // Reported once, on the first frame; without a controller there is nothing to pose.
    if (!squirrel) return;
    const ho::Input& input = world().service<ho::Input>();
    for (const Block& block : blocks) {
        bool held = false;
        for (KeyCode key : block.keys) held = held || input.play_key(key);
        if (!held) continue;
        set(block.on, true);
        for (const char* name : block.off) set(name, false);
        if (block.follow != Follow::none) start_routine(stand());
        if (block.follow == Follow::stand_then_idle) start_routine(idle());
    }
}

ho::Routine Squirrel::stand() {
    ho::log_info("{}", time().time());
    co_await ho::wait_seconds(0.5f);
    ho::log_info("{}", time().time());
    set("stand", true);
    set("up", false);
}

ho::Routine Squirrel::idle() {
    ho::log_info("{}", time().time());
    co_await ho::wait_seconds(0.5f);
    ho::log_info("{}", time().time());
    set("idle", true);
    set("down", false);
}

void register_squirrel(ho::Registry& registry) { registry.add<Squirrel>("Squirrel"); }

}  // namespace game
