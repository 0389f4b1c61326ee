// The level director against small stand-ins that carry exactly the fields it reads.

#include "levels/level1.h"
#include "shell/play_screen.h"

#include "platform/core/world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/prefs/prefs_service.h"
#include "platform/timeline/timeline_components.h"
#include "shell/saved_progress.h"

#include <gtest/gtest.h>

namespace {

// Stands for the level screen by recording what the director asks of it. Onclick_Playscreen also
// sets Number, because tests read the panel on show from it. clear_screen only notes the delay and
// brings up no panel, so success is read from clears and failure from Number.
class ScreenStandIn : public ho::ComponentOf<ScreenStandIn, game::wiring::Play_Screen> {
public:
    // Panels in the order they were asked for: front() is the one the level opened with, back()
    // the latest. Writing Number directly, as the guidance arrow test does, adds nothing here.
    std::vector<int> panels;
    std::vector<float> clears;
    void Onclick_Playscreen(int n) override {
        Number = n;
        panels.push_back(n);
    }
    void clear_screen(float time) override { clears.push_back(time); }
};

// Blows are ignored here, so a test gives health and water outright by setting the fields the
// director reads.
class PlayerStandIn : public ho::ComponentOf<PlayerStandIn, game::wiring::Player> {
public:
    void power(float) override {}
};

class EnemyStandIn : public ho::ComponentOf<EnemyStandIn, game::wiring::Enemy> {
public:
    void power(float) override {}
};

class PartnerStandIn : public ho::ComponentOf<PartnerStandIn, game::wiring::Partner> {
public:
    void Power(float) override {}
};

// Builds a director with its scene references filled in but its object switched off. A test adds
// the references its own level needs and then calls start_level, or makes a separate director when
// it runs several cases.
class Director : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = ho::Registry::global();
        game::register_level1(r);
        ho::register_timeline_components(r);
        screen = world.create_object("Level Screen")->add_component<ScreenStandIn>();
        squirrel = world.create_object("Squirrel");
        player = squirrel->add_component<PlayerStandIn>();
        player->waterbar.reset(world.create_object("Water")->add_component<ho::Image>());
        model = world.create_object("Model", squirrel);
        root = world.create_object("Director");
        // Switched off before the component is added, so the level does not begin until
        // start_level switches it on. By then the references are wired and the level number is
        // stored.
        root->set_active(false);
        director = root->add_component<game::level1>();
        director->play_Screen_obj.reset(screen);
        director->Player.reset(squirrel);
        director->player_model.reset(model);
        director->waypoint.reset(world.create_object("Waypoint"));
        director->BOTTOM_TEXT.reset(world.create_object("Caption"));
        director->skip.reset(world.create_object("Skip"));
        auto* timeline = world.create_object("Timeline")->add_component<ho::TimelineDirector>();
        // The cut-scene tests count frames against these 21 seconds, so a change here means
        // changing their waits too.
        timeline->duration = 21.0f;
        director->level_1_timeline.reset(timeline);
        for (int i = 0; i < 10; ++i) {
            ho::Object* start = world.create_object("Start " + std::to_string(i + 1));
            // The starts lie 10 units apart along x, so a position tells which one was used: level
            // three takes index 2, at x = 20.
            start->transform().set_position({10.0f * i, 0.0f, 0.0f});
            director->level_start_position.emplace_back(start);
        }
        for (int i = 0; i < 5; ++i) director->obj.emplace_back(world.create_object("Cut " + std::to_string(i)));
    }

    // The bar sits on an object of its own, not a child of the enemy, so switching the enemy off
    // leaves the bar's object on and its fill readable.
    ho::Object* enemy(const char* name, float fill) {
        ho::Object* o = world.create_object(name);
        auto* e = o->add_component<EnemyStandIn>();
        e->healthbar.reset(world.create_object(std::string(name) + " bar")->add_component<ho::Image>());
        e->healthbar->set_fill_amount(fill);
        return o;
    }
    ho::Object* partner(const char* name, float fill) {
        ho::Object* o = world.create_object(name);
        auto* p = o->add_component<PartnerStandIn>();
        p->Phealthbar.reset(world.create_object(std::string(name) + " bar")->add_component<ho::Image>());
        p->Phealthbar->set_fill_amount(fill);
        return o;
    }
    // levelload counts from zero: 0 is level one and 9 is level ten. It has to be stored before
    // the object is switched on, since the level is set up from it. The single step then runs the
    // first frame, so checks straight after this call see a level already under way.
    void start_level(int levelload) {
        game::progress(world).set(game::keys::levelload, levelload);
        root->set_active(true);
        world.step(1.0 / 60.0);
    }
    // Tests count 60 frames to the second, so 125 frames is just over the two seconds a failure
    // takes to show.
    void frames(int n) { world.run_frames(n); }
    float seconds() const { return world.time().time(); }

    ho::World world;
    ScreenStandIn* screen = nullptr;
    ho::Object* squirrel = nullptr;
    PlayerStandIn* player = nullptr;
    ho::Object* model = nullptr;
    ho::Object* root = nullptr;
    game::level1* director = nullptr;
};

TEST_F(Director, LevelOneStagesTheCutSceneAndSucceedsNearTheHome) {
    ho::Object* home = world.create_object("Home");
    home->transform().set_position({0.0f, 0.0f, 50.0f});
    director->last_point.reset(home);
    start_level(0);
    EXPECT_EQ(screen->panels.front(), 4);
    EXPECT_FALSE(model->active_self()) << "the model hides for the cut-scene";
    EXPECT_TRUE(director->level_1_timeline->is_playing());
    EXPECT_FALSE(director->waypoint->active_self()) << "no guidance arrow in level 1";

    // With the frame from start_level this is 481 frames, about 8.0 s, and the caption is still
    // up. The next 70 make 551, about 9.2 s, just past its end.
    frames(8 * 60);
    EXPECT_TRUE(director->BOTTOM_TEXT->active_self());
    frames(70);
    EXPECT_FALSE(director->BOTTOM_TEXT->active_self()) << "the caption goes 9 s after the start";

    frames(13 * 60);  // past 21 s: the cut-scene ends and play begins
    EXPECT_TRUE(model->active_self());
    EXPECT_FALSE(director->skip->active_self());
    EXPECT_EQ(screen->panels.back(), 6);

    EXPECT_TRUE(screen->clears.empty());
    // Home is at z = 50, so this leaves 6.5 units, inside the 7 at which level one is won.
    squirrel->transform().set_position({0.0f, 0.0f, 43.5f});
    frames(1);
    ASSERT_FALSE(screen->clears.empty());
    EXPECT_EQ(screen->clears.back(), 3.0f);
}

TEST_F(Director, LevelTwoNeedsFullHealthAndWaterOverTheDoubleBoundary) {
    struct Case {
        float health;
        float water;
        bool succeeds;
    };
    // Health of exactly 99 is enough and 98.9 is not. Water must be over 0.9 as a double: the
    // single-precision 0.9f is about 0.89999998, so it falls short even with health at 100, while
    // 0.90001f passes.
    const Case cases[] = {{99.0f, 0.95f, true}, {100.0f, 0.9f, false}, {98.9f, 1.0f, false}, {100.0f, 0.90001f, true}};
    game::progress(world).set(game::keys::levelload, 1);
    for (const auto& c : cases) {
        // A director of its own for each case: a level reports its success once.
        root->set_active(false);
        ho::Object* own = world.create_object("Director");
        own->add_component<game::level1>()->play_Screen_obj.reset(screen);
        // Emptied for each case, or a success from an earlier row would be taken for this one's.
        screen->clears.clear();
        player->health = c.health;
        player->waterbar->set_fill_amount(c.water);
        frames(1);
        EXPECT_EQ(!screen->clears.empty(), c.succeeds) << c.health << " / " << c.water;
        world.destroy(own);
    }
}

TEST_F(Director, LevelThreeStartsAt99AndEatingFailsTwoSecondsLater) {
    start_level(2);
    EXPECT_FLOAT_EQ(game::progress(world).get(game::keys::health), 99.0f);
    EXPECT_EQ(squirrel->transform().position(), director->level_start_position[2]->transform().position());
    player->health = 99.3f;
    frames(1);
    // The rise to 99.3 lasted one frame only. Putting health back does not call the failure off,
    // because seeing the rise once is enough to schedule it.
    player->health = 99.0f;
    EXPECT_NE(screen->Number, 3);
    // Together with the frame that saw the rise this makes 120 frames, right at the two seconds
    // and not yet failed. Two more frames carry it over.
    frames(119);
    EXPECT_NE(screen->Number, 3);
    frames(2);
    EXPECT_EQ(screen->Number, 3);
    EXPECT_EQ(screen->fail_reason, "level");

    director->level_counter_lvl3 = 10;
    frames(1);
    EXPECT_FALSE(screen->clears.empty());
}

TEST_F(Director, LevelFivePartnersDeathWinsOverReachingTheGoal) {
    ho::Object* her = partner("Partner", 0.1f);
    ho::Object* goal = world.create_object("Goal");
    // One unit from the goal with her bar at 0.1, so reaching home and dying are both true from
    // the first frame. The death has to be looked at first, or the level would be reported as won.
    her->transform().set_position({1.0f, 0.0f, 0.0f});
    director->partner_lvl5.reset(her);
    director->Clear_point.reset(goal);
    director->scor.reset(enemy("Scorpion", 1.0f));
    director->pointer.reset(world.create_object("Pointer"));
    start_level(4);
    frames(1);
    EXPECT_TRUE(screen->clears.empty());
    EXPECT_FALSE(director->pointer->active_self());
    frames(125);
    EXPECT_EQ(screen->Number, 3);
    EXPECT_EQ(screen->fail_reason, "partner");
}

TEST_F(Director, LevelTenFailsAtNineHundredthsEvenWithEveryEnemyBeaten) {
    // Her bar at 0.09 decides the level by itself. The 130 frames cover the two-second delay, and
    // no success may be asked for at any point in them.
    director->partner_lvl10.reset(partner("Partner", 0.09f));
    director->enemy_1.reset(enemy("Snake", 0.0f));
    director->enemy_2.reset(enemy("Cat", 0.05f));
    director->enemy_3.reset(enemy("Scorpion", 0.1f));
    start_level(9);
    frames(130);
    EXPECT_TRUE(screen->clears.empty());
    EXPECT_EQ(screen->Number, 3);
}

TEST_F(Director, BeatenEnemiesAreReadAfterTheirObjectsAreSwitchedOff) {
    ho::Object* snake = enemy("Snake", 0.05f);
    // In level four a bar at exactly 0.1f counts as beaten, unlike the scorpions of level seven,
    // so the two limits must not be merged.
    ho::Object* mouse = enemy("Mouse", 0.1f);
    director->Enemy_1.reset(snake);
    director->Enemy_2.reset(mouse);
    start_level(3);
    snake->set_active(false);
    mouse->set_active(false);
    frames(1);
    EXPECT_FALSE(screen->clears.empty());
}

TEST_F(Director, TheGuidanceArrowHidesOnPauseFailureAndSuccess) {
    start_level(5);
    // The order matters: panels 4 and 6 come after three that hide the arrow, so the director has
    // to switch it back on and not only off.
    const std::pair<int, bool> panels[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {6, true}};
    for (const auto& [panel, shown] : panels) {
        screen->Number = panel;
        frames(1);
        EXPECT_EQ(director->waypoint->active_self(), shown) << "panel " << panel;
    }
}

TEST_F(Director, LevelEightHidesItsSkipAndEndsTheCutSceneAfterTwentySeconds) {
    director->skipp.reset(world.create_object("Skip 8"));
    director->last_point_lvl8.reset(world.create_object("New Home"));
    director->partner_lvl8.reset(partner("Partner", 1.0f));
    director->House2.reset(world.create_object("House2"));
    start_level(7);
    EXPECT_FALSE(director->skipp->active_self());
    EXPECT_TRUE(director->House2->active_self());
    EXPECT_EQ(screen->panels.front(), 4);
    // 1141 frames in all, about 19.0 s, so the cut-scene still holds the screen. The 65 after that
    // reach about 20.1 s, past its end at 20.
    frames(19 * 60);
    EXPECT_EQ(screen->panels.back(), 4);
    frames(65);
    EXPECT_EQ(screen->panels.back(), 6);
}

TEST_F(Director, ACutSceneSkippedStaysSkipped) {
    start_level(0);
    frames(5 * 60);
    // Skipped about 5 s in, while the stop scheduled for 21 s is still waiting. Skipping must
    // cancel that one too, or it would fire during play and bring panel 6 back.
    director->stoptimeline();  // the SKIP control
    frames(2);
    ASSERT_EQ(screen->panels.back(), 6);
    screen->Onclick_Playscreen(0);  // PLAY
    frames(20 * 60);                // well past the 21 s stop scheduled at the start
    EXPECT_EQ(screen->panels.back(), 0) << "the level-start panel came back in the middle of play";
    EXPECT_FALSE(director->is_invoking("stoptimeline"));
}

TEST_F(Director, ASkippedLevelEightCutSceneStaysSkipped) {
    director->skipp.reset(world.create_object("Skip 8"));
    director->last_point_lvl8.reset(world.create_object("New Home"));
    // The new home is put far off so that the level is not won during the long wait, which runs
    // past the 20 s at which the cut-scene would have ended by itself.
    director->last_point_lvl8->transform().set_position({0.0f, 0.0f, 500.0f});
    director->partner_lvl8.reset(partner("Partner", 1.0f));
    start_level(7);
    frames(60);
    director->stoptimeline8();
    frames(2);
    screen->Onclick_Playscreen(0);
    frames(20 * 60);
    EXPECT_EQ(screen->panels.back(), 0);
}

TEST_F(Director, LevelOneSucceedsOnlyInsideSevenUnits) {
    // The limit is strict: 7.0 itself fails and 6.999 succeeds. Home stays at the origin and the
    // squirrel moves along z alone, so the director's distance must equal the number in the row.
    const std::pair<float, bool> cases[] = {{7.0f, false}, {6.999f, true}, {7.001f, false}};
    ho::Object* home = world.create_object("Home");
    game::progress(world).set(game::keys::levelload, 0);
    for (const auto& [apart, succeeds] : cases) {
        // A director of its own for each case: a level reports its success once.
        ho::Object* own = world.create_object("Director");
        auto* d = own->add_component<game::level1>();
        d->play_Screen_obj.reset(screen);
        d->last_point.reset(home);
        d->player_model.reset(model);
        squirrel->transform().set_position({0.0f, 0.0f, apart});
        screen->clears.clear();
        frames(1);
        EXPECT_EQ(!screen->clears.empty(), succeeds) << apart;
        EXPECT_FLOAT_EQ(d->distance, apart);
        world.destroy(own);
    }
}

TEST_F(Director, LevelSixStartsHerAtHalfHealthAndSucceedsOnTheFifthEntry) {
    ho::Object* her = partner("Partner", 1.0f);
    director->partner_lvl6.reset(her);
    director->folw_btn.reset(world.create_object("Partner Button"));
    start_level(5);
    EXPECT_FLOAT_EQ(her->get_component<PartnerStandIn>()->Phealthbar->fill_amount(), 0.5f);
    EXPECT_FALSE(director->folw_btn->active_self());
    EXPECT_EQ(screen->panels.back(), 6);
    director->level_counter = 4;
    frames(1);
    EXPECT_TRUE(screen->clears.empty());
    director->level_counter = 5;
    frames(1);
    // Comparing the whole list checks both the 3 s delay and that success was asked for exactly
    // once.
    EXPECT_EQ(screen->clears, std::vector<float>{3.0f});
}

// Level 7's scorpions are read as doubles: a bar left at exactly the single-precision 0.1 is not beaten.
TEST_F(Director, LevelSevenNeedsBothScorpionsBeatenAndFailsOnHerDeath) {
    struct Case {
        float first, second, her;
        bool succeeds, fails;
    };
    // As a double, 0.1f is about 0.1000000015, just over 0.1, so the second row's scorpion is not
    // beaten. Her own bar at 0.1f in the third row does count as dead, so her limit is not the
    // scorpions'.
    const Case cases[] = {
        {0.0f, 0.05f, 1.0f, true, false},
        {0.0f, 0.1f, 1.0f, false, false},
        {0.0f, 0.5f, 0.1f, false, true},
        {0.0f, 0.0f, 0.05f, true, false},  // beaten both in the frame she fell: the success is checked first
    };
    game::progress(world).set(game::keys::levelload, 6);
    for (const auto& c : cases) {
        ho::Object* own = world.create_object("Director");
        auto* d = own->add_component<game::level1>();
        d->play_Screen_obj.reset(screen);
        d->scorpion_1.reset(enemy("Scorpion 1", c.first));
        d->scorpion_2.reset(enemy("Scorpion 2", c.second));
        d->partner_lvl7.reset(partner("Partner", c.her));
        d->pointer.reset(world.create_object("Pointer"));
        screen->clears.clear();
        frames(1);
        EXPECT_EQ(!screen->clears.empty(), c.succeeds) << c.first << " " << c.second << " " << c.her;
        // Only one frame runs for each case, so the failure is read from the pending "dead" call
        // and not from panel 3, which would come two seconds later.
        EXPECT_EQ(d->is_invoking("dead"), c.fails) << c.first << " " << c.second << " " << c.her;
        EXPECT_EQ(d->pointer->active_self(), !c.fails) << "the pointer goes with her";
        world.destroy(own);
    }
}

TEST_F(Director, LevelNineCountsTheHomeAndTheFeedingSpotTogether) {
    start_level(8);
    // The home's volume and the partner's spot both add to this one counter, entry by entry.
    director->level_counter_lvl9 = 5;
    frames(1);
    EXPECT_TRUE(screen->clears.empty());
    // Six entries win however they are shared between the two places, as the director sees only
    // the sum.
    director->level_counter_lvl9 = 6;
    frames(1);
    EXPECT_EQ(screen->clears, std::vector<float>{3.0f});
}

TEST_F(Director, ThePlayerEnteringItsVolumeDestroysThePointerAndHerDeathStillFails) {
    ho::Object* her = partner("Partner", 1.0f);
    director->partner_lvl5.reset(her);
    director->Clear_point.reset(world.create_object("Home Point"));
    // Kept 100 units away so that the level is not won before her death is tried.
    director->Clear_point->transform().set_position({0.0f, 0.0f, 100.0f});
    director->scor.reset(enemy("Scorpion", 1.0f));
    ho::Object* pointer = world.create_object("Pointer");
    director->pointer.reset(pointer);
    start_level(4);

    ho::Object* rabbit = world.create_object("Rabbit");
    // The trigger is called directly, with no physics contact. Neither the rabbit nor the squirrel
    // is tagged yet, so both calls must leave the pointer alone.
    director->on_trigger_enter(*rabbit->add_component<ho::BoxCollider>());
    director->on_trigger_enter(*squirrel->add_component<ho::BoxCollider>());
    frames(1);
    EXPECT_NE(director->pointer.get(), nullptr) << "only the one tagged Player takes it";
    squirrel->set_tag("Player");
    director->on_trigger_enter(*squirrel->get_component<ho::BoxCollider>());
    frames(1);
    EXPECT_EQ(director->pointer.get(), nullptr);

    // The pointer is already destroyed when she falls, so the failure has to go through without
    // it.
    her->get_component<PartnerStandIn>()->Phealthbar->set_fill_amount(0.1f);
    frames(125);
    EXPECT_EQ(screen->Number, 3);
}

TEST_F(Director, AClearedLevelAsksForTheClearedPanelOnce) {
    ho::Object* home = world.create_object("Home");
    director->last_point.reset(home);
    start_level(0);
    squirrel->transform().set_position(home->transform().position());
    // Ten seconds of standing at home, all within the 21 s cut-scene: success does not wait for
    // the cut-scene to end, and holding the goal for 600 frames must still give a single request.
    frames(10 * 60);  // the goal keeps holding
    EXPECT_EQ(screen->clears, std::vector<float>{3.0f});
}

}  // namespace

namespace {

// With the real level screen: a level that stays won keeps its cleared panel while the player waits
// on it, however little time was left on the clock.
TEST(ClearedLevel, WaitingOnTheClearedPanelNeverRunsTheClockDownToFailure) {
    ho::World world;
    game::register_level1(ho::Registry::global());
    game::register_play_screen(ho::Registry::global());
    game::progress(world).set(game::keys::levelload, 0);
    ho::Object* screen_object = world.create_object("Level Screen");
    auto* screen = screen_object->add_component<game::Play_Screen>();
    // Seven panels, for indices 0 to 6, since the director asks for numbers as high as 6.
    for (int i = 0; i < 7; ++i) screen->PlayScreen.emplace_back(world.create_object("Panel " + std::to_string(i)));
    ho::Object* home = world.create_object("Home");
    ho::Object* model = world.create_object("Model");
    ho::Object* root = world.create_object("Director");
    root->set_active(false);
    auto* director = root->add_component<game::level1>();
    director->play_Screen_obj.reset(screen);
    director->last_point.reset(home);
    director->player_model.reset(model);
    root->set_active(true);
    world.step(1.0 / 60.0);

    screen->Onclick_Playscreen(0);
    // The cleared panel comes 3 s after the goal, which leaves about 1 s. If the clock ran on
    // behind that panel, the rest of the 10 s wait would use it up and the failure panel would
    // replace the cleared one.
    screen->gametimer = 4.0f;  // 4 s left when the squirrel reaches home
    world.run_frames(1);
    world.run_frames(10 * 60);  // the cleared panel 3 s later, then a wait
    EXPECT_EQ(screen->Number, 2);
    EXPECT_GT(screen->gametimer, 0.5f) << "only the frame after the panel counted down";
}

}  // namespace
