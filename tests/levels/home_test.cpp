// The home's two trigger reactions: a dropped food item becomes one stored nut, and food entries
// count for the level goals. Food is brought in by moving real bodies into a real trigger volume.

#include "levels/food_in_house.h"
#include "levels/home.h"
#include "levels/level_components.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "shell/saved_progress.h"
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using ho::vec3;

// Fills the player's role with no behaviour of its own; the tests use only the Pickup flag and the
// Pickupbtn reference it inherits.
class PlayerStandIn : public ho::ComponentOf<PlayerStandIn, game::wiring::Player> {
public:
    void power(float) override {}
};

// Adds nothing to level1: the tests read the level counters it inherits.
class DirectorStandIn : public ho::ComponentOf<DirectorStandIn, game::wiring::level1> {};

enum class Reactions { home_only, counter_only, counter_then_home, home_then_counter };

class HomeTest : public ::testing::Test {
protected:
    static constexpr double step = 0.02;

    // Builds the player, the button and the director that the reactions work on, and a 2 m trigger
    // cube at the origin. The reactions themselves are left out, so each test has to call react
    // before it brings anything in.
    void SetUp() override {
        ho::Log::set_echo(false);
        game::register_level_components(ho::Registry::global());
        player = world.create_object("Squirrel")->add_component<PlayerStandIn>();
        pick_button = world.create_object("Pick Up");
        player->Pickupbtn.reset(pick_button);
        director = world.create_object("Level")->add_component<DirectorStandIn>();
        home = world.create_object("Home");
        auto* volume = home->add_component<ho::BoxCollider>();
        volume->set_size(vec3(2.0f));
        volume->set_trigger(true);
    }
    // Echo is a setting of the whole process, so it is put back for the tests that follow.
    void TearDown() override { ho::Log::set_echo(true); }

    // The home's reactions, on the volume in the order the scene gives them.
    void react(Reactions which) {
        // Components on one object get the same trigger entry in the order they were added, so the
        // order of these calls is what sets the two combined cases apart.
        switch (which) {
            case Reactions::home_only: home->add_component<game::Home>(); break;
            case Reactions::counter_only: home->add_component<game::food_in_house>(); break;
            case Reactions::counter_then_home:
                home->add_component<game::food_in_house>();
                home->add_component<game::Home>();
                break;
            case Reactions::home_then_counter:
                home->add_component<game::Home>();
                home->add_component<game::food_in_house>();
                break;
        }
    }

    void steps(int count) {
        for (int i = 0; i < count; ++i) world.step(step);
    }

    // A weightless item away from the home; `colliders` of them on the item itself.
    ho::Object* item(const char* name, const char* tag, int colliders = 1) {
        ho::Object* o = world.create_object(name);
        o->set_tag(tag);
        o->transform().set_position(outside);
        o->add_component<ho::BoxCollider>()->set_size(vec3(0.3f));
        // The sphere shares the box's centre, so one move brings both colliders into the volume
        // and raises two entries.
        if (colliders > 1) o->add_component<ho::SphereCollider>()->set_radius(0.2f);
        o->add_component<ho::RigidBody>()->set_use_gravity(false);
        // The item spends one step outside first, so that moving it in afterwards is a real entry.
        steps(1);
        return o;
    }
    // The entry is raised by the physics step, not by the move, so the reactions have run by the
    // time this returns.
    void bring_in(ho::Object* o) {
        o->transform().set_position(vec3(0.0f));
        steps(1);
    }
    // The step outside ends the overlap; without it, the next bring_in would not be a new entry.
    void take_out(ho::Object* o) {
        o->transform().set_position(outside);
        steps(1);
    }

    int nuts() { return game::progress(world).get(game::keys::Nuts); }

    // The volume reaches 1 m from the origin, so an item here is well clear of it.
    const vec3 outside{0.0f, 0.0f, 10.0f};
    ho::LogCapture log;
    ho::World world;
    PlayerStandIn* player = nullptr;
    ho::Object* pick_button = nullptr;
    DirectorStandIn* director = nullptr;
    ho::Object* home = nullptr;
};

TEST_F(HomeTest, ADroppedItemIsStoredAsOneNutHoweverManyCollidersItHasAndOnlyOnce) {
    react(Reactions::home_only);
    // Starting from 3 shows that the store adds to the saved count. The two colliders raise two
    // entries, but the first one retags the acorn, so the result is 4 and not 5.
    game::progress(world).set(game::keys::Nuts, 3);
    ho::Object* acorn = item("Acorn", "pick", 2);
    bring_in(acorn);
    EXPECT_EQ(nuts(), 4);
    EXPECT_TRUE(acorn->compare_tag("Untagged"));
    EXPECT_FALSE(pick_button->active_self());

    // The button is shown again so that a second store would be noticed by hiding it. The extra
    // steps check that lying inside is not a store either.
    pick_button->set_active(true);
    steps(2);
    take_out(acorn);
    bring_in(acorn);
    EXPECT_EQ(nuts(), 4) << "a stored item is not stored again";
    EXPECT_TRUE(pick_button->active_self());
    EXPECT_EQ(log.errors(), 0u);
}

// Carried food has its colliders off, so it is counted when it is dropped, not when carried in.
TEST_F(HomeTest, CarriedFoodIsStoredWhenItIsDroppedInside) {
    react(Reactions::counter_then_home);
    ho::Object* acorn = item("Acorn", "pick");
    auto* box = acorn->get_component<ho::BoxCollider>();
    box->set_enabled(false);
    player->Pickup = true;
    bring_in(acorn);
    steps(2);
    EXPECT_EQ(nuts(), 0);
    EXPECT_EQ(director->level_counter_lvl3, 0);

    // The pick-up flag is cleared before the collider comes back, because the entry raised by the
    // collider would not be stored while the flag is set. The acorn does not move here: enabling
    // its collider inside the volume is enough to enter.
    player->Pickup = false;
    box->set_enabled(true);
    steps(1);
    EXPECT_EQ(nuts(), 1);
    EXPECT_EQ(director->level_counter_lvl3, 1);
    EXPECT_EQ(director->level_counter_lvl9, 1);
}

TEST_F(HomeTest, InPickUpModeNothingIsStoredButTheFoodStillCounts) {
    react(Reactions::counter_then_home);
    player->Pickup = true;
    pick_button->set_active(true);
    ho::Object* acorn = item("Acorn", "pick");
    bring_in(acorn);
    EXPECT_EQ(nuts(), 0);
    // The item keeps its tag when it is refused, so a later entry can still store it.
    EXPECT_TRUE(acorn->compare_tag("pick"));
    EXPECT_TRUE(pick_button->active_self());
    EXPECT_EQ(director->level_counter_lvl9, 1);
    EXPECT_EQ(director->level_counter_lvl3, 1);
}

TEST_F(HomeTest, AnythingButFoodChangesNothing) {
    react(Reactions::counter_then_home);
    // The button starts out shown, so a reaction that wrongly hid it would fail the check below.
    pick_button->set_active(true);
    for (const char* tag : {"Untagged", "Player", "partner", "water"}) {
        SCOPED_TRACE(tag);
        ho::Object* o = item(tag, tag);
        bring_in(o);
        steps(1);
        take_out(o);
        EXPECT_TRUE(o->compare_tag(tag));
    }
    EXPECT_EQ(nuts(), 0);
    EXPECT_TRUE(pick_button->active_self());
    EXPECT_EQ(director->level_counter_lvl9, 0);
    EXPECT_EQ(director->level_counter_lvl3, 0);
    EXPECT_EQ(director->level_counter, 0);
}

// The level goals count raw entries: one per collider, every time, until the item is retagged; on a
// shared volume the home retags it, so what counts depends on which reaction runs first.
TEST_F(HomeTest, LevelCountsFollowEntriesAndTheOrderOfTheReactions) {
    struct Case {
        const char* name;
        Reactions reactions;
        int counted;  // both counters after the item went in, out and in again
        int nuts;
    };
    // The acorn has two colliders and goes in twice. Alone, the counter sees 2 x 2 = 4 tagged
    // entries. Ahead of the home, it counts the first entry, then the home retags the acorn and
    // the other three are ignored. Behind the home, it finds the tag already gone even on the
    // first entry and counts 0.
    const Case cases[] = {
        {"counter alone", Reactions::counter_only, 4, 0},
        {"counter, then home", Reactions::counter_then_home, 1, 1},
        {"home, then counter", Reactions::home_then_counter, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reactions left from the previous case would answer the same entries and spoil the order,
        // so they are destroyed, and the step lets that take effect before new ones are added.
        for (auto* reaction : home->get_components<game::food_in_house>()) world.destroy(reaction);
        for (auto* reaction : home->get_components<game::Home>()) world.destroy(reaction);
        steps(1);
        react(c.reactions);
        // The director and the saved progress outlive each case, so their counts are reset by
        // hand.
        director->level_counter_lvl9 = director->level_counter_lvl3 = 0;
        game::progress(world).set(game::keys::Nuts, 0);

        ho::Object* acorn = item("Acorn", "pick", 2);
        bring_in(acorn);
        take_out(acorn);
        bring_in(acorn);
        EXPECT_EQ(director->level_counter_lvl9, c.counted);
        EXPECT_EQ(director->level_counter_lvl3, c.counted);
        EXPECT_EQ(director->level_counter, 0);
        EXPECT_EQ(nuts(), c.nuts);
        world.destroy(acorn);
    }
}

TEST_F(HomeTest, TheNutCountStopsAtTheLargestInt) {
    react(Reactions::home_only);
    // One more nut would overflow a signed int, so the count has to stay where it is.
    game::progress(world).set(game::keys::Nuts, INT_MAX);
    bring_in(item("Acorn", "pick"));
    EXPECT_EQ(nuts(), INT_MAX);
}

TEST_F(HomeTest, WithoutThePlayerOrTheLevelDirectorEachReactionReportsOnce) {
    react(Reactions::counter_then_home);
    // Both pointers are dead after this, so the rest of the test reads only the log, the saved
    // progress and the acorn.
    world.destroy(&player->object());
    world.destroy(&director->object());
    ho::Object* acorn = item("Acorn", "pick");
    // Clearing after the item is set up leaves only the messages of the entry itself. With one
    // collider there is one entry, so each reaction logs one error, 2 in total.
    log.clear();
    bring_in(acorn);
    EXPECT_EQ(log.errors(), 2u);
    EXPECT_EQ(log.count("food_in_house: no active"), 1u);
    EXPECT_EQ(log.count("Home: no active"), 1u);
    EXPECT_EQ(nuts(), 0);
    // Nothing was stored, so the acorn keeps its tag and is still food.
    EXPECT_TRUE(acorn->compare_tag("pick"));
}

}  // namespace
