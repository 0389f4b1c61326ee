#pragma once
// A level's plan: the errands the autopilot runs in order, each a step that steers and presses a
// little every frame until it is done. The steps every level uses are made here; each level's plan
// (level_plans.h) is a short list of them with that level's targets.

#include "app/autopilot/pilot.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game {

// What a step remembers between its frames.
struct StepState {
    int frames = 0;          // frames the step has run, counting this one from 0
    double began = 0.0;      // game time at its first frame
    ho::vec3 start{0.0f};    // where the squirrel stood then
    bool acted = false;      // a step's one press, made
    std::string chosen;      // what the step went for (the food it fetches)
    int last_press = -1000;  // the frame count of the step's last repeated press (a bite)
};

struct Step {
    std::string name;
    // Run once a frame; true when the step is done and the next one starts this same frame.
    std::function<bool(Pilot&, StepState&)> tick;
};

using Plan = std::vector<Step>;

// A point on the ground by X and Z (the height is the squirrel's own), named after the scene object
// it was read from.
struct Spot {
    std::string name;
    float x = 0.0f;
    float z = 0.0f;
};

namespace steps {

// Clicks the button bound to Class.operation as soon as one shows.
Step press(std::string class_name, std::string operation, std::optional<std::string> arg = std::nullopt);
Step wait(double seconds);
Step pace(bool running);
// Along the navigation mesh until within `radius` metres of the point `where` gives each frame (a
// point that moves, like rolling food, is followed).
Step go_to(std::string name, std::function<std::optional<ho::vec3>(Pilot&)> where, float radius);
Step go_to(Spot spot, float radius);
// Straight at the spot, for the last metres where the mesh does not reach (a doorway, a trunk).
Step approach(Spot spot, float radius);
// At the trunk's foot, up it once on it, until a passage has taken the squirrel 3 m higher and
// within half a metre of the spot.
Step climb_into(Spot spot);
// Out toward the spot until 3 m lower than where the step began.
Step climb_down(Spot spot);
// Fetches the nearest of the named food items still lying in the level and takes it in the mouth;
// done once carrying, or at once when none is left.
Step take(std::vector<std::string> names);
// Lets go of what is carried, where the squirrel stands.
Step drop();
// Eats what is carried until it is gone.
Step eat();
// Walks to the spot until the button bound to Class.operation can be pressed.
Step reach_button(Spot spot, std::string class_name, std::string operation);
// Drinks until the water bar holds at least `full`.
Step drink(float full);
// Closes in on the creature and bites it while within reach, until it is beaten: gone from the level
// or its bar below a tenth.
Step bite(std::string creature);
// PARTNER: the partner follows, or stops following.
Step toggle_partner();
// The step, when `needed` holds as it would begin; skipped otherwise.
Step only_if(std::function<bool(const Sight&)> needed, Step step);

}  // namespace steps
}  // namespace game
