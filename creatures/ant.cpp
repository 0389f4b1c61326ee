/*
 * Turns held keys into named bools on an animator, which picks the ant's animation from them. Each
 * update walks a fixed key table, and some rows also start a routine that goes back to idle after
 * a delay. Two number keys instead change the texture name on a separately referenced mesh object.
 */
#include "creatures/ant.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "shell/wiring.h"

namespace game {
namespace {

constexpr const char* who = "Ant";

// The lists don't own their names: the arrays behind them last because the table is static and
// brace-initialised.
struct KeyRow {
    ho::KeyCode key;
    std::initializer_list<const char*> on;
    std::initializer_list<const char*> off;
    bool then_idle;
};

// In the order they are tested: every held key applies its row.
const KeyRow key_rows[] = {
    {ho::KeyCode::S, {"idle"}, {"walk", "run", "eat"}, false},
    {ho::KeyCode::W, {"walk"}, {"idle", "run", "eat"}, false},
    {ho::KeyCode::R, {"run"}, {"walk", "idle", "eat"}, false},
    {ho::KeyCode::A, {"turnleft"}, {"turnright", "walk", "idle", "run", "eat"}, true},
    {ho::KeyCode::D, {"turnright"}, {"turnleft", "walk", "idle", "run", "eat"}, true},
    {ho::KeyCode::F, {"attack"}, {"idle", "run", "walk"}, true},
    {ho::KeyCode::Keypad1, {"hit"}, {"idle", "run", "walk"}, true},
    {ho::KeyCode::Keypad0, {"die"}, {"idle"}, false},
    {ho::KeyCode::E, {"eat"}, {"idle", "walk", "run"}, false},
    {ho::KeyCode::G, {"launch"}, {"idle"}, true},
};

}  // namespace

// Replaces whatever the "ant" field was given with the animator on this same object.
void Ant::start() { ant.reset(get_component<ho::Animator>()); }

void Ant::update() {
    const auto& input = world().service<ho::Input>();
    for (const KeyRow& row : key_rows) {
        // No early exit, so a later row overrides an earlier one: with W and R both held, W sets
        // walk, then R clears it and leaves run on.
        if (!input.play_key(row.key)) continue;
        set(row.on, row.off);
        if (row.then_idle) start_routine(idle());
    }
    if (input.play_key(ho::KeyCode::Alpha1)) wear(0);
    if (input.play_key(ho::KeyCode::Alpha2)) wear(1);
}

ho::Routine Ant::idle() {
    co_await ho::wait_seconds(0.5f);
    set({"idle"}, {"turnleft", "turnright", "walk", "attack", "hit", "launch"});
}

// Off is applied after on, so a name in both lists ends up false.
void Ant::set(std::initializer_list<const char*> on, std::initializer_list<const char*> off) {
    ho::Animator* controller = require_ref(ant, who, "ant");
    if (!controller) return;
    for (const char* name : on) controller->set_bool(name, true);
    for (const char* name : off) controller->set_bool(name, false);
}

// The slot is checked before the mesh is touched: with one material, slot 1 logs an error and the
// current look stays.
void Ant::wear(std::size_t slot) {
    if (slot >= materials.size()) {
        ho::log_error("{} on '{}': 'materials' has no slot {}", who, object().path(), slot);
        return;
    }
    ho::Object* target = require_ref(mesh, who, "mesh");
    if (!target) return;
    auto* renderer = require_on_object<ho::MeshRenderer>(target, who);
    if (!renderer) return;
    // A texture set by code would win over the name.
    renderer->texture.reset();
    renderer->texture_name = materials[slot];
}

void register_ant(ho::Registry& registry) {
    registry.add<Ant>("Ant").field("ant", &Ant::ant).field("mesh", &Ant::mesh).field("materials", &Ant::materials);
}

}  // namespace game
