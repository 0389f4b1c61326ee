#pragma once
// What the autopilot sees of the game before a frame: the squirrel, the view its stick is read in,
// the level screen and the food lying about. Read only; nothing here writes to the game.

#include "platform/core/math.h"
#include "platform/core/world.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct Sight {
    bool has_squirrel = false;
    ho::vec3 position{0.0f};
    ho::vec3 up{0.0f, 1.0f, 0.0f};
    ho::vec3 forward{0.0f, 0.0f, 1.0f};
    // The view the stick is read in: the follow camera's aim, which leads its transform while it eases.
    ho::vec3 aim_forward{0.0f, 0.0f, 1.0f};
    ho::vec3 aim_right{1.0f, 0.0f, 0.0f};
    bool pickup = false;  // pick-up mode: the next food the probes touch is taken
    bool carrying = false;
    float health = 0.0f;
    float water = 0.0f;
    int panel = -1;      // the level screen's panel, -1 without one
    float timer = 0.0f;  // the level's countdown
    int levelload = 0;
    bool in_level = false;  // the level scene, with its director, is loaded

    bool on_trunk() const { return up.y < 0.5f; }
};

Sight look(ho::World& world);

// Where the food item of that name lies, when it lies in the level to be taken (not carried, not
// stored in the home).
std::optional<ho::vec3> food_named(ho::World& world, std::string_view name);
// The nearest food to `from` among those named, by straight distance.
std::optional<std::string> nearest_food(ho::World& world, const ho::vec3& from, const std::vector<std::string>& names);

// A creature of the level, enemy or partner, as the director reads its life: the fill of its bar.
struct Creature {
    ho::vec3 position{0.0f};
    std::optional<float> fill;  // none without a bar
};
// The active creature of that name, when there is one.
std::optional<Creature> creature_named(ho::World& world, std::string_view name);

// The scene object at that path from a root ("Hollow Oak/Door Step"), active or not: a plan reads its
// spots as the scene loads, before the level's own objects are switched on.
ho::Object* object_at(ho::World& world, std::string_view path);

// The level director's goal point for reaching the home (level 1), when it has one.
std::optional<ho::vec3> home_goal(ho::World& world);

float flat_distance(const ho::vec3& a, const ho::vec3& b);

}  // namespace game
