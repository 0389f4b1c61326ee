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

// The new home of levels 8-10, north-west over the wood.
namespace new_home {
constexpr Spot before_door{-39.9f, 27.0f};
constexpr Spot trunk_foot{-42.3f, 28.35f};
constexpr Spot hollow{-45.0f, 30.0f};
constexpr Spot outside{-39.9f, 27.0f};
}  // namespace new_home

struct Hollow {
    Spot before_door, trunk_foot, hollow, outside;
};
constexpr Hollow the_hollow_oak{hollow_oak::before_door, hollow_oak::trunk_foot, hollow_oak::hollow, hollow_oak::outside};
constexpr Hollow the_new_home{new_home::before_door, new_home::trunk_foot, new_home::hollow, new_home::outside};

// One trip: the nearest of the food fetched, carried up the trunk into the hollow, let go there, and
// back out.
void store_one(Plan& plan, const std::vector<std::string>& food, const Hollow& home) {
    plan.push_back(take(food));
    plan.push_back(go_to(home.before_door, 1.0f));
    plan.push_back(approach(home.trunk_foot, 0.7f));
    plan.push_back(climb_into(home.hollow));
    plan.push_back(drop());
    plan.push_back(wait(0.5));
    plan.push_back(climb_down(home.outside));
}

Plan store_food(const std::vector<std::string>& food, std::size_t trips, const Hollow& home) {
    Plan plan = {play(), pace(true)};
    for (std::size_t trip = 0; trip < trips; ++trip) store_one(plan, food, home);
    return plan;
}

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
    return store_food(food, food.size(), the_hollow_oak);
}

// Level 4, "defeat 1 snake and 1 mouse": along the path east to each, bitten down in turn.
Plan defeat_snake_and_mouse() { return {play(), pace(true), bite("Snake"), bite("Mouse")}; }

// Level 5, "partner under attack": round to the scorpion's far side (from hers she stands in the way),
// bitten down, PARTNER, and home to the Hollow Oak with her, past the doorway.
Plan save_partner_and_go_home() {
    return {play(),
            pace(true),
            go_to({23.0f, -36.5f}, 1.5f),
            bite("Scorpion"),
            toggle_partner(),
            go_to({40.0f, -34.0f}, 1.5f),
            go_to({50.6f, -31.4f}, 1.0f),
            approach({53.4f, -30.6f}, 0.6f)};
}

// Level 6, "partner hungry at home": food up into the hollow where she waits.
Plan feed_partner_at_home() {
    return store_food({"Acorn By The Oak Path", "Nut Under The Birches", "Apple Upstream"}, 3, the_hollow_oak);
}

// Level 7, "defeat 2 scorpions with her": PARTNER beside her, then each scorpion.
Plan defeat_scorpions_with_partner() {
    return {play(), wait(0.7), toggle_partner(), pace(true), bite("Scorpion 1"), bite("Scorpion 2")};
}

// Level 8, "find the new home with your partner": the cut-scene skipped, then over the wood to it.
Plan find_new_home() {
    return {press("level1", "stoptimeline8"), play(), pace(true), go_to({10.0f, -12.0f}, 2.0f),
            go_to({-43.3f, 29.0f}, 2.0f)};
}

// Level 9, "collect 2 to 3 food items in the new home": she waits in it and eats each one (two
// entries an item at her feeding spot), so it takes all three.
Plan collect_into_new_home() {
    return store_food({"Nut By The New Home", "Acorn West Of The New Home", "Mushroom North Of The New Home"}, 3,
                      the_new_home);
}

// Level 10, "defeat all enemies" round her: the cat from its own side, as she stands between.
Plan defeat_all_enemies() {
    return {play(), pace(true), bite("Snake"), bite("Mouse"), go_to({-22.5f, -40.5f}, 1.0f), bite("Cat")};
}

}  // namespace

std::optional<Plan> plan_for_level(int levelload) {
    switch (levelload) {
        case 0: return find_your_home();
        case 1: return eat_and_drink();
        case 2: return collect_into_home();
        case 3: return defeat_snake_and_mouse();
        case 4: return save_partner_and_go_home();
        case 5: return feed_partner_at_home();
        case 6: return defeat_scorpions_with_partner();
        case 7: return find_new_home();
        case 8: return collect_into_new_home();
        case 9: return defeat_all_enemies();
        default: return std::nullopt;
    }
}

}  // namespace game
