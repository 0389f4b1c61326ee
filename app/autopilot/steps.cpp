#include "app/autopilot/plan.h"

#include <fmt/format.h>

namespace game::steps {
namespace {

constexpr const char* pickup_class = "Player";
constexpr const char* pickup_operation = "Pickup_btn";
// Nearer than this to food the squirrel walks, so the probes at its nose sweep over the item
// instead of the running body pushing it along.
constexpr float walk_to_food = 3.0f;
// A passage into a hollow or out of it moves the squirrel this far up or down.
constexpr float passage_rise = 3.0f;

ho::vec3 on_ground(const Spot& spot, const Pilot& pilot) { return {spot.x, pilot.sight().position.y, spot.z}; }

}  // namespace

Step press(std::string class_name, std::string operation, std::optional<std::string> arg) {
    std::string name = fmt::format("press {}.{}{}", class_name, operation, arg ? " " + *arg : "");
    return {name, [=](Pilot& pilot, StepState&) { return pilot.press(class_name, operation, arg); }};
}

Step wait(double seconds) {
    return {fmt::format("wait {} s", seconds), [=](Pilot& pilot, StepState& state) {
                pilot.let_go();
                return pilot.now() - state.began >= seconds;
            }};
}

Step pace(bool running) {
    return {running ? "run" : "walk", [=](Pilot& pilot, StepState&) {
                pilot.prefer_running(running);
                return true;
            }};
}

Step go_to(std::string name, std::function<std::optional<ho::vec3>(Pilot&)> where, float radius) {
    return {std::move(name), [=](Pilot& pilot, StepState&) {
                auto target = where(pilot);
                if (!target) return true;
                if (pilot.steer_along_mesh(*target) > radius) return false;
                pilot.let_go();
                return true;
            }};
}

Step go_to(Spot spot, float radius) {
    return go_to(
        "go to " + spot.name, [=](Pilot& pilot) -> std::optional<ho::vec3> { return on_ground(spot, pilot); }, radius);
}

Step approach(Spot spot, float radius) {
    return {"approach " + spot.name, [=](Pilot& pilot, StepState&) {
                if (pilot.steer_straight(on_ground(spot, pilot)) > radius) return false;
                pilot.let_go();
                return true;
            }};
}

Step climb_into(Spot spot) {
    return {"climb into " + spot.name, [=](Pilot& pilot, StepState& state) {
                const float left = pilot.steer_climbing(on_ground(spot, pilot));
                if (pilot.sight().position.y <= state.start.y + passage_rise || left >= 0.5f) return false;
                pilot.let_go();
                return true;
            }};
}

Step climb_down(Spot spot) {
    return {"climb down toward " + spot.name, [=](Pilot& pilot, StepState& state) {
                pilot.steer_straight(on_ground(spot, pilot));
                if (pilot.sight().position.y >= state.start.y - passage_rise) return false;
                pilot.let_go();
                return true;
            }};
}

Step take(std::vector<std::string> names) {
    std::string name =
        "take " + (names.size() == 1 ? names.front() : fmt::format("the nearest of {} items", names.size()));
    return {name, [=](Pilot& pilot, StepState& state) {
                const Sight& sight = pilot.sight();
                if (sight.carrying) {
                    pilot.let_go();
                    pilot.run(pilot.prefers_running());
                    return true;
                }
                // Chosen once, so two items about as near do not pull the squirrel to and fro.
                if (state.frames == 0) state.chosen = nearest_food(pilot.world(), sight.position, names).value_or("");
                auto at = state.chosen.empty() ? std::nullopt : food_named(pilot.world(), state.chosen);
                if (!at) {
                    pilot.let_go();
                    return true;
                }
                if (!sight.pickup && pilot.can_press(pickup_class, pickup_operation))
                    pilot.press(pickup_class, pickup_operation);
                const float left = flat_distance(*at, sight.position);
                pilot.run(pilot.prefers_running() && left >= walk_to_food);
                pilot.steer_along_mesh(*at);
                return false;
            }};
}

Step drop() {
    return {"let go", [](Pilot& pilot, StepState& state) {
                pilot.let_go();
                if (!pilot.sight().carrying) return true;
                if (!state.acted && pilot.sight().pickup) state.acted = pilot.press(pickup_class, pickup_operation);
                return false;
            }};
}

Step eat() {
    return {"eat", [](Pilot& pilot, StepState& state) {
                pilot.let_go();
                if (!pilot.sight().carrying) return true;
                if (!state.acted) state.acted = pilot.press("Player", "Eat_On");
                return false;
            }};
}

Step reach_button(Spot spot, std::string class_name, std::string operation) {
    return {fmt::format("walk to {} until {}.{} shows", spot.name, class_name, operation),
            [=](Pilot& pilot, StepState&) {
                if (pilot.can_press(class_name, operation)) {
                    pilot.let_go();
                    return true;
                }
                pilot.steer_along_mesh(on_ground(spot, pilot));
                return false;
            }};
}

Step drink(float full) {
    return {fmt::format("drink to {}", full), [=](Pilot& pilot, StepState& state) {
                pilot.let_go();
                if (!state.acted) {
                    state.acted = pilot.press("Player", "Drink_On");
                    return false;
                }
                if (pilot.sight().water < full) return false;
                return pilot.press("Player", "Drink_Off");
            }};
}

Step only_if(std::function<bool(const Sight&)> needed, Step step) {
    auto tick = step.tick;
    return {step.name, [=](Pilot& pilot, StepState& state) {
                if (state.frames == 0 && !needed(pilot.sight())) return true;
                return tick(pilot, state);
            }};
}

}  // namespace game::steps

namespace game::steps {
namespace {

// The bite's probes start at the head and look straight ahead this far.
constexpr float bite_reach = 3.1f;
// Nearer than this the squirrel holds still: a probe that starts inside the creature finds nothing.
constexpr float bite_close = 1.5f;
// Within this the last metres go at half a push, so the squirrel comes to face it at the bite's length.
constexpr float bite_slow = 2.5f;
// Frames between bites: the bite's animation and its damage take their time.
constexpr int bite_every = 12;
// Aimed this far to the right of it: the probe that meets it looks out from the left of the head.
constexpr float bite_aim_right = 0.3f;
constexpr float beaten = 0.1f;
// Beyond this past the close range, the way to it goes along the mesh.
constexpr float straight_range_of_bite = 3.0f;

}  // namespace

Step bite(std::string creature) {
    return {"bite " + creature, [=](Pilot& pilot, StepState& state) {
                auto foe = creature_named(pilot.world(), creature);
                if (!foe || (foe->fill && *foe->fill <= beaten)) {
                    pilot.let_go();
                    return true;
                }
                const ho::vec3 me = pilot.sight().position;
                const float n = std::max(flat_distance(foe->position, me), 1e-3f);
                const ho::vec3 aim =
                    foe->position +
                    ho::vec3((foe->position.z - me.z) / n, 0.0f, -(foe->position.x - me.x) / n) * bite_aim_right;
                if (n > bite_close + straight_range_of_bite)
                    pilot.steer_along_mesh(aim);
                else if (n > bite_close)
                    pilot.steer_straight(aim, n > bite_slow ? 1.0f : 0.5f);
                else
                    pilot.let_go();
                if (n <= bite_reach && state.frames - state.last_press >= bite_every && pilot.press("Player", "Attack"))
                    state.last_press = state.frames;
                return false;
            }};
}

Step toggle_partner() { return press("Player", "Is_with_player"); }

}  // namespace game::steps
