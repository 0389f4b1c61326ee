#include "app/autopilot/level_plans.h"

namespace game {
namespace {

using namespace steps;

const std::optional<std::string> play_arg = "0";

// The level-start panel's PLAY.
Step play() { return press("Play_Screen", "Onclick_Playscreen", play_arg); }

// The Hollow Oak by the river: the way to its trunk's foot along the bank (the mesh stops short of
// the trunk), the hollow the trunk leads into, and the way back out.
namespace hollow_oak {
constexpr Spot before_door{50.2f, -31.3f};
constexpr Spot trunk_foot{53.1f, -30.7f};
constexpr Spot hollow{56.0f, -30.0f};
constexpr Spot outside{50.0f, -31.4f};
}  // namespace hollow_oak

// Level 1, "find your home": skip the cut-scene, start, and run to the home's goal point.
Plan find_your_home() {
    return {
        press("level1", "stoptimeline"),
        play(),
        pace(true),
        go_to("go to the home", [](Pilot& pilot) { return home_goal(pilot.world()); }, 2.0f),
    };
}

// Level 2, "eat and drink to full": food by the bank until health is full, then a drink at the river.
Plan eat_and_drink() {
    const std::vector<std::string> bank_food = {"Bank Nut", "Bank Berries", "Bank Apple", "Bank Mushroom"};
    const auto hungry = [](const Sight& sight) { return sight.health < 99.0f; };
    Plan plan = {play()};
    for (std::size_t i = 0; i < bank_food.size(); ++i) {
        plan.push_back(only_if(hungry, take(bank_food)));
        plan.push_back(only_if(hungry, eat()));
    }
    plan.push_back(reach_button({70.0f, -60.0f}, "Player", "Drink_On"));
    plan.push_back(drink(0.95f));
    return plan;
}

// Level 3, "collect 5 food items into the home": five trips, each item carried up the trunk into
// the hollow and let go there.
Plan collect_into_home() {
    const std::vector<std::string> food = {"Acorn By The Path", "Apple At The Bank", "Nut Under The Birches",
                                           "Mushroom By The Log", "Berries In The Glen"};
    Plan plan = {play(), pace(true)};
    for (std::size_t trip = 0; trip < food.size(); ++trip) {
        plan.push_back(take(food));
        plan.push_back(go_to(hollow_oak::before_door, 1.0f));
        plan.push_back(approach(hollow_oak::trunk_foot, 0.7f));
        plan.push_back(climb_into(hollow_oak::hollow));
        plan.push_back(drop());
        plan.push_back(wait(0.5));
        plan.push_back(climb_down(hollow_oak::outside));
    }
    return plan;
}

}  // namespace

std::optional<Plan> plan_for_level(int levelload) {
    switch (levelload) {
        case 0: return find_your_home();
        case 1: return eat_and_drink();
        case 2: return collect_into_home();
        default: return std::nullopt;
    }
}

}  // namespace game
