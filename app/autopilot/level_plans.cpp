#include "app/autopilot/level_plans.h"

#include "platform/core/log.h"

namespace game {
namespace {

using namespace steps;

const std::optional<std::string> play_arg = "0";

// The level-start panel's PLAY.
Step play() { return press("Play_Screen", "Onclick_Playscreen", play_arg); }

// The spots a plan steers by, read from the level scene's named objects. A name the scene lacks is
// logged and leaves the plan unplayable: a spot made up in its place would send the squirrel off
// somewhere else.
class Places {
public:
    explicit Places(ho::World& world) : world_(world) {}

    Spot operator()(const std::string& path) {
        const ho::Object* object = object_at(world_, path);
        if (!object) {
            ho::log_error("autopilot: the level scene has no object '{}' to steer by", path);
            complete_ = false;
            return {path};
        }
        const ho::vec3 at = object->transform().position();
        return {path, at.x, at.z};
    }
    bool complete() const { return complete_; }

private:
    ho::World& world_;
    bool complete_ = true;
};

// A hollow tree's way in: the door step where the navigation mesh ends, the trunk's foot below the
// passage, and the hollow the passage leads into (out again past the door step).
struct Hollow {
    Spot door_step, trunk_foot, hollow;
};

// `tree` holds the spots; its passage's inside is named after the tree's own passage.
Hollow hollow_of(Places& places, const std::string& tree, const std::string& passage) {
    return {places(tree + "/Door Step"), places(tree + "/Trunk Foot"), places(tree + "/" + passage + " Inside")};
}

Hollow the_hollow_oak(Places& places) { return hollow_of(places, "Hollow Oak", "Passage"); }
// The new home of levels 8-10, north-west over the wood.
Hollow the_new_home(Places& places) { return hollow_of(places, "New Home Tree/New Home", "New Home Passage"); }

// One trip: the nearest of the food fetched, carried up the trunk into the hollow, let go there, and
// back out.
void store_one(Plan& plan, const std::vector<std::string>& food, const Hollow& home) {
    plan.push_back(take(food));
    plan.push_back(go_to(home.door_step, 1.0f));
    plan.push_back(approach(home.trunk_foot, 0.7f));
    plan.push_back(climb_into(home.hollow));
    plan.push_back(drop());
    plan.push_back(wait(0.5));
    plan.push_back(climb_down(home.door_step));
}

Plan store_food(const std::vector<std::string>& food, std::size_t trips, const Hollow& home) {
    Plan plan = {play(), pace(true)};
    for (std::size_t trip = 0; trip < trips; ++trip) store_one(plan, food, home);
    return plan;
}

// Level 1, "find your home": skip the cut-scene, start, and run to the home's goal point.
Plan find_your_home() {
    const auto home = [](Pilot& pilot) { return home_goal(pilot.world()); };
    return {press("level1", "stoptimeline"), play(), pace(true), go_to("go to the home", home, 2.0f)};
}

// Level 2, "eat and drink to full": food by the bank until health is full, then a drink at the river.
Plan eat_and_drink(Places& places) {
    const std::vector<std::string> bank_food = {"Bank Nut", "Bank Berries", "Bank Apple", "Bank Mushroom"};
    const auto hungry = [](const Sight& sight) { return sight.health < 99.0f; };
    Plan plan = {play()};
    for (std::size_t i = 0; i < bank_food.size(); ++i) {
        plan.push_back(only_if(hungry, take(bank_food)));
        plan.push_back(only_if(hungry, eat()));
    }
    plan.push_back(reach_button(places("Level 2/Water's Edge"), "Player", "Drink_On"));
    plan.push_back(drink(0.95f));
    return plan;
}

// Level 3, "collect 5 food items into the home": five trips, each item carried up the trunk into
// the hollow and let go there.
Plan collect_into_home(Places& places) {
    const std::vector<std::string> food = {"Acorn By The Path", "Apple At The Bank", "Nut Under The Birches",
                                           "Mushroom By The Log", "Berries In The Glen"};
    return store_food(food, food.size(), the_hollow_oak(places));
}

// Level 4, "defeat 1 snake and 1 mouse": along the path east to each, bitten down in turn.
Plan defeat_snake_and_mouse() { return {play(), pace(true), bite("Snake"), bite("Mouse")}; }

// Level 5, "partner under attack": round to the scorpion's far side (from hers she stands in the way),
// bitten down, PARTNER, and home to the Hollow Oak with her, past the doorway.
Plan save_partner_and_go_home(Places& places) {
    return {play(),
            pace(true),
            go_to(places("Level 5/Far Side Of The Scorpion"), 1.5f),
            bite("Scorpion"),
            toggle_partner(),
            go_to(places("Level 5/Path Home"), 1.5f),
            go_to(places("Level 5/Home Point"), 1.0f),
            approach(places("Level 5/Past The Home Point"), 0.6f)};
}

// Level 6, "partner hungry at home": food up into the hollow where she waits.
Plan feed_partner_at_home(Places& places) {
    return store_food({"Acorn By The Oak Path", "Nut Under The Birches", "Apple Upstream"}, 3, the_hollow_oak(places));
}

// Level 7, "defeat 2 scorpions with her": PARTNER beside her, then each scorpion.
Plan defeat_scorpions_with_partner() {
    return {play(), wait(0.7), toggle_partner(), pace(true), bite("Scorpion 1"), bite("Scorpion 2")};
}

// Level 8, "find the new home with your partner": the cut-scene skipped, then over the wood to it.
Plan find_new_home(Places& places) {
    return {press("level1", "stoptimeline8"), play(), pace(true), go_to(places("Level 8/Over The Wood"), 2.0f),
            go_to(places("Level 8/Goal"), 2.0f)};
}

// Level 9, "collect 2 to 3 food items in the new home".
Plan collect_into_new_home(Places& places) {
    return store_food({"Nut By The New Home", "Acorn West Of The New Home"}, 2, the_new_home(places));
}

// Level 10, "defeat all enemies" round her: the cat from its own side, as she stands between.
Plan defeat_all_enemies(Places& places) {
    const Spot cat_side = places("Level 10/Far Side Of The Cat");
    return {play(), pace(true), bite("Snake"), bite("Mouse"), go_to(cat_side, 1.0f), bite("Cat")};
}

}  // namespace

std::optional<Plan> plan_for_level(ho::World& world, int levelload) {
    Places places(world);
    std::optional<Plan> plan;
    switch (levelload) {
        case 0: plan = find_your_home(); break;
        case 1: plan = eat_and_drink(places); break;
        case 2: plan = collect_into_home(places); break;
        case 3: plan = defeat_snake_and_mouse(); break;
        case 4: plan = save_partner_and_go_home(places); break;
        case 5: plan = feed_partner_at_home(places); break;
        case 6: plan = defeat_scorpions_with_partner(); break;
        case 7: plan = find_new_home(places); break;
        case 8: plan = collect_into_new_home(places); break;
        case 9: plan = defeat_all_enemies(places); break;
        default: break;
    }
    if (!places.complete()) return std::nullopt;
    return plan;
}

}  // namespace game
