/*
 * Answers the autopilot's questions about the world by walking its object list anew on every call
 * and settling on the first object that fits. look runs three such walks into one Sight, and a
 * walk that finds nothing leaves that part at its defaults. The remaining lookups find food,
 * creatures, scene objects and the home goal, and report a miss as an empty optional or a null
 * pointer. No result is kept between calls, so a caller following something that moves has to ask
 * again.
 */
#include "app/autopilot/sight.h"

#include "creatures/enemy.h"
#include "creatures/partner.h"
#include "levels/level1.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_components.h"
#include "platform/ui/image.h"
#include "player/player.h"
#include "shell/play_screen.h"
#include "shell/saved_progress.h"
#include "shell/wiring.h"

#include <limits>

namespace game {
namespace {

// The first Player ends the walk even when its object is inactive: has_squirrel is then false, yet
// position and the rest are still filled in. Without a water bar, water stays 0.
void look_at_squirrel(const ho::World& world, Sight& sight) {
    for (ho::Object* object : world.objects()) {
        const auto* player = object->get_component<Player>();
        if (!player) continue;
        sight.has_squirrel = object->active_in_hierarchy();
        sight.position = object->transform().position();
        sight.up = object->transform().up();
        sight.forward = object->transform().forward();
        sight.pickup = player->Pickup;
        sight.carrying = player->object_picked.get() != nullptr;
        sight.health = player->health;
        if (const ho::Image* water = player->waterbar.get()) sight.water = water->fill_amount();
        return;
    }
}

void look_through_camera(const ho::World& world, Sight& sight) {
    for (ho::Object* object : world.objects()) {
        if (!object->active_in_hierarchy() || !object->get_component<ho::Camera>()) continue;
        sight.aim_forward = object->transform().forward();
        sight.aim_right = object->transform().right();
        // Both axes are replaced from one rotation, so they stay at right angles.
        // Pilot::push_toward measures the wanted direction against each of them, and a mixed pair
        // would bend the steering.
        if (const auto* follow = object->get_component<wiring::SmoothCamera>()) {
            const ho::quat aim = follow->getCamTargetRotation();
            sight.aim_forward = aim * ho::vec3_forward;
            sight.aim_right = aim * ho::vec3_right;
        }
        return;
    }
}

void look_at_screen(const ho::World& world, Sight& sight) {
    for (ho::Object* object : world.objects()) {
        const auto* screen = object->get_component<Play_Screen>();
        if (!screen) continue;
        sight.panel = screen->Number;
        sight.timer = screen->gametimer;
        return;
    }
}

// Food as the player's probes know it: tagged to be picked and free to roll (a stored item loses
// its tag, a carried one lies in the mouth).
ho::Object* lying_food(ho::World& world, std::string_view name) {
    for (ho::Object* object : world.objects()) {
        if (object->name() != name || !object->active_in_hierarchy() || !object->compare_tag("pick")) continue;
        // A item without a body or with a kinematic one is passed over rather than ending the
        // search, so another of the same name can still be found.
        const auto* body = object->get_component<ho::RigidBody>();
        if (!body || body->is_kinematic()) continue;
        return object;
    }
    return nullptr;
}

}  // namespace

// Height is left out: from (0, 5, 0) to (3, -2, 4) is 5. A point straight overhead is therefore at
// distance 0, which is why climb_into checks the height gained separately.
float flat_distance(const ho::vec3& a, const ho::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

Sight look(ho::World& world) {
    Sight sight;
    look_at_squirrel(world, sight);
    look_through_camera(world, sight);
    look_at_screen(world, sight);
    sight.levelload = progress(world).get(keys::levelload);
    // True as soon as one level1 component exists, whatever levelload says.
    sight.in_level = !world.find_objects_of_type<level1>().empty();
    return sight;
}

std::optional<ho::vec3> food_named(ho::World& world, std::string_view name) {
    if (ho::Object* food = lying_food(world, name)) return food->transform().position();
    return std::nullopt;
}

// Distances are flat, and the strict comparison lets the earlier name win a tie: with items at 4,
// 2 and 2 the second is returned. An empty list, or names with nothing lying about, gives nothing,
// and the take step ends on that.
std::optional<std::string> nearest_food(ho::World& world, const ho::vec3& from, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    float best_distance = std::numeric_limits<float>::max();
    for (const std::string& name : names) {
        auto at = food_named(world, name);
        if (!at) continue;
        const float d = flat_distance(*at, from);
        if (d < best_distance) best_distance = d, best = name;
    }
    return best;
}

// An object that has the name but is neither Enemy nor Partner is skipped. A creature without a
// bar comes back with no fill, so the bite step cannot see it as beaten and goes on until it is
// gone.
std::optional<Creature> creature_named(ho::World& world, std::string_view name) {
    for (ho::Object* object : world.objects()) {
        if (object->name() != name || !object->active_in_hierarchy()) continue;
        const ho::Image* bar = nullptr;
        if (const auto* enemy = object->get_component<Enemy>())
            bar = enemy->healthbar.get();
        else if (const auto* partner = object->get_component<Partner>())
            bar = partner->Phealthbar.get();
        else
            continue;
        Creature creature{object->transform().position(), std::nullopt};
        if (bar) creature.fill = bar->fill_amount();
        return creature;
    }
    return std::nullopt;
}

// Splits at the first slash only: "Hollow Oak/Door Step" looks for a root "Hollow Oak" and asks it
// for "Door Step", while a path without a slash is the root's whole name. When roots share a name,
// one lacking the child does not stop the search.
ho::Object* object_at(ho::World& world, std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view root_name = path.substr(0, slash);
    for (ho::Object* object : world.objects()) {
        if (object->parent() || object->name() != root_name) continue;
        if (slash == std::string_view::npos) return object;
        if (ho::Object* found = object->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// The first director decides: if it has no last_point the answer is nothing, and no later one is
// tried.
std::optional<ho::vec3> home_goal(ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* director = object->get_component<level1>();
        if (!director) continue;
        if (const ho::Object* goal = director->last_point.get()) return goal->transform().position();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace game
