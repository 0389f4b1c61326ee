#include "shell/play_screen.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_service.h"
#include "shell/saved_progress.h"
#include "platform/render/render_components.h"
#include "platform/render/texture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes the place of the advert controller and counts calls, so a test can tell how many adverts
// the screen asked for. The two overrides with empty bodies leave no trace in the counters.
class AdsStandIn : public ho::ComponentOf<AdsStandIn, game::wiring::AdsController> {
public:
    int interstitials = 0;
    int banners_hidden = 0;
    int rewarded = 0;
    void HideBannerAdRec() override { ++banners_hidden; }
    void ShowInterstitialAd() override { ++interstitials; }
    void ShowInterstitialAd_SecondaryPriority() override {}
    void ShowRewardedAd() override { ++rewarded; }
    void GivenRewardSecondary() override {}
};

class LevelScreen : public ::testing::Test {
protected:
    // The root is switched off before Play_Screen is added, which leaves room to fill in the
    // references, and lets each test store its level, before the screen comes on.
    void SetUp() override {
        game::register_play_screen(ho::Registry::global());
        ads = world.create_object("Ads")->add_component<AdsStandIn>();
        game::wiring::AdsController::_instance.reset(ads);
        ho::Object* root = world.create_object("Level Screen");
        root->set_active(false);
        screen = root->add_component<game::Play_Screen>();
        // The index is the panel number that Onclick_Playscreen takes and Number holds: 0 play, 1
        // pause, 2 cleared, 3 failed, 4 cut scene, 6 start.
        for (int i = 0; i < 7; ++i) screen->PlayScreen.emplace_back(world.create_object("Panel " + std::to_string(i)));
        screen->gametimertext.reset(world.create_object("Timer")->add_component<ho::Text>());
        screen->objective_text.reset(world.create_object("Objective")->add_component<ho::Text>());
        screen->Coins.reset(world.create_object("Coins")->add_component<ho::Text>());
        // Indexed from zero like levelload, while names and headings count from one: levelload 2
        // is "Level 3".
        for (int i = 0; i < 10; ++i) screen->levels.emplace_back(world.create_object("Level " + std::to_string(i + 1)));
    }
    void TearDown() override { game::wiring::AdsController::_instance.reset(); }

    // The key is written before the root comes on, and the single step gives the screen its start.
    // A test that wants its own gametimer must set it after this call, because start sets the
    // level's limit.
    void start_level(int levelload) {
        game::progress(world).set(game::keys::levelload, levelload);
        screen->object().set_active(true);
        world.step(1.0 / 60.0);
    }
    // Sixty frames make one second of game time, the scale behind the frame counts below.
    void frames(int n) { world.run_frames(n); }
    bool panel_shown(int i) const { return screen->PlayScreen[static_cast<std::size_t>(i)]->active_self(); }

    ho::World world;
    AdsStandIn* ads = nullptr;
    game::Play_Screen* screen = nullptr;
};

// Calls start directly, with the root still off, so one screen can be taken through all ten
// levels. Each call reads levelload afresh and must switch the previous level's root off as well
// as the new one on.
TEST_F(LevelScreen, EachLevelHasItsTimeLimitAndOnlyItsRootShows) {
    screen->level_title.reset(world.create_object("Title")->add_component<ho::Text>());
    for (int level = 0; level < 10; ++level) {
        game::progress(world).set(game::keys::levelload, level);
        screen->start();
        // Levels 3 and 5, stored as 2 and 4, get six minutes; the others get four.
        const float expected = level == 2 || level == 4 ? 360.0f : 240.0f;
        EXPECT_EQ(screen->gametimer, expected) << "levelload " << level;
        EXPECT_EQ(screen->level_title->text, "Level " + std::to_string(level + 1)) << "the start panel's heading";
        for (int i = 0; i < 10; ++i) EXPECT_EQ(screen->levels[static_cast<std::size_t>(i)]->active_self(), i == level);
    }
    // The loop left levelload at 9, so the label still holds the last level's objective. Index 10
    // is one past the last level and has no brief.
    EXPECT_EQ(screen->objective_text->text, game::level_brief(9)->objective);
    EXPECT_STREQ(game::level_brief(1)->objective, "Find and eat nuts and other fruits to get full health, and drink water.");
    EXPECT_EQ(game::level_brief(10), nullptr);
}

// Before anything starts: the squirrel's start looks for the level's partner, and the director's
// start stages the root's objects.
class StartSeesItsLevel : public ho::ComponentOf<StartSeesItsLevel> {
public:
    ho::Object* root = nullptr;
    bool root_on_at_start = false;
    void start() override { root_on_at_start = root->active_self(); }
};

// The screen has to switch the roots as it is activated, not in its own start: the probe was made
// earlier, so its start runs first and already needs the root on.
TEST_F(LevelScreen, TheLevelsRootIsOnBeforeAnyStart) {
    game::progress(world).set(game::keys::levelload, 6);
    // Made before the screen, so it starts first.
    ho::Object* squirrel = world.create_object("Squirrel");
    // Kept off until its root pointer is set, since start reads through that pointer.
    squirrel->set_active(false);
    auto* early = squirrel->add_component<StartSeesItsLevel>();
    early->root = screen->levels[6].get();
    squirrel->set_active(true);
    screen->object().set_active(true);
    world.step(1.0 / 60.0);
    EXPECT_TRUE(early->root_on_at_start);
    EXPECT_FALSE(screen->levels[5]->active_self());
}

TEST_F(LevelScreen, TheCountdownReadsAsAClock) {
    // Part seconds are dropped, not rounded: 239.98 is 3 minutes and 59.98 seconds and reads 3:59.
    // The seconds are padded to two digits, and a time below zero reads 0:00.
    const std::pair<float, const char*> cases[] = {{185.0f, "3:05"}, {60.0f, "1:00"}, {9.0f, "0:09"}, {0.0f, "0:00"},
                                                   {239.98f, "3:59"}, {240.0f, "4:00"}, {59.5f, "0:59"},
                                                   {0.4f, "0:00"}, {-0.2f, "0:00"}};
    for (const auto& [left, shown] : cases) EXPECT_EQ(game::Play_Screen::timer_text(left), shown) << left;

    start_level(0);
    screen->Onclick_Playscreen(0);
    frames(1);
    // One frame of play takes 240 down to about 239.98, which already reads 3:59.
    EXPECT_EQ(screen->gametimertext->text, "3:59");
}

TEST_F(LevelScreen, RunningOutShowsTheFailedPanelAndStopsAtZero) {
    start_level(1);
    // Three frames' worth of time, so the five frames run below carry the countdown past its end.
    // The timer must then be exactly zero, not slightly negative.
    screen->gametimer = 0.05f;
    screen->Onclick_Playscreen(0);
    // Counted after the move to the play panel, so that only what running out does can change it.
    const int banners = ads->banners_hidden;
    frames(5);
    EXPECT_EQ(screen->Number, 3);
    EXPECT_EQ(screen->gametimer, 0.0f);
    EXPECT_TRUE(panel_shown(3));
    EXPECT_EQ(ads->banners_hidden, banners) << "running out does not touch the banner";
    EXPECT_EQ(screen->fail_reason, "time");
}

// What the failed panel says for each way a level is lost; a later cause never replaces the first.
TEST_F(LevelScreen, TheFailedPanelSaysWhy) {
    const std::pair<const char*, const char*> reasons[] = {
        {"time", "Time is up"}, {"partner", "The partner fell"}, {"health", "You fell"}, {"thirst", "Too thirsty"}};
    for (const auto& [reason, line] : reasons) EXPECT_STREQ(game::Play_Screen::fail_reason_line(reason), line);
    screen->fail_reason_text.reset(world.create_object("Reason")->add_component<ho::Text>());
    start_level(4);
    screen->note_failure("partner");
    screen->note_failure("time");
    screen->Onclick_Playscreen(3);
    frames(1);
    EXPECT_EQ(screen->fail_reason_text->text, "The partner fell");
}

// The best time of a level is written once a clear, from the moment its goal was met, and only when
// it beats the one kept.
TEST_F(LevelScreen, AClearKeepsTheLevelsBestTimeOnlyWhenQuicker) {
    // A kept time of zero stands for no record, and the key is then left unwritten. A 30 second
    // clear fills the empty record, replaces 45 and leaves 20 alone.
    struct Case {
        float kept;
        float expected;
    } cases[] = {{0.0f, 30.0f}, {45.0f, 30.0f}, {20.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        // A new world has its own store and screen, so no best time carries over from the case
        // before.
        ho::World fresh;
        game::register_play_screen(ho::Registry::global());
        ho::Object* root = fresh.create_object("Level Screen");
        root->set_active(false);
        auto* s = root->add_component<game::Play_Screen>();
        s->clear_time_text.reset(fresh.create_object("Time")->add_component<ho::Text>());
        auto p = game::progress(fresh);
        p.set(game::keys::levelload, 3);
        // best_time takes the level number counted from one, so levelload 3 goes with
        // best_time(4).
        if (c.kept > 0.0f) p.set(game::keys::best_time(4), c.kept);
        root->set_active(true);
        fresh.step(1.0 / 60.0);
        s->Onclick_Playscreen(0);
        fresh.run_frames(30 * 60);
        // The goal is met at 30 seconds and the panel follows three seconds later. The four
        // seconds run next cover that delay, yet the time kept must be 30, not 33. The repeated
        // call must not disturb this.
        s->clear_screen(3.0f);
        s->clear_screen(3.0f);
        fresh.run_frames(4 * 60);
        ASSERT_EQ(s->Number, 2);
        EXPECT_NEAR(p.get(game::keys::best_time(4)), c.expected, 0.05f);
        // A second cleared panel later (a late Clear) writes nothing more.
        p.set(game::keys::best_time(4), 99.0f);
        s->Clear();
        EXPECT_EQ(p.get(game::keys::best_time(4)), 99.0f);
        EXPECT_NE(s->clear_time_text->text.find("Best"), std::string::npos);
    }
}

// Only the move from play to pause asks for an advert, so the second call, made on the pause
// panel, adds none. The frame counts bracket the freeze: time still runs after 149 frames and has
// stopped by 151, about 2.5 seconds in.
TEST_F(LevelScreen, PausingFromPlayAsksForOneInterstitialAndFreezesLater) {
    start_level(0);
    screen->Onclick_Playscreen(0);
    frames(2);
    screen->Onclick_Playscreen(1);
    screen->Onclick_Playscreen(1);
    EXPECT_EQ(ads->interstitials, 1);
    frames(149);
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    frames(2);
    EXPECT_EQ(world.time().time_scale(), 0.0f);
}

// Play resumes one second into the freeze delay. The 180 frames after that run well past the
// moment the freeze was due, so a freeze left pending would show up as a time scale of zero.
TEST_F(LevelScreen, ResumingWithinTheDelayNeverFreezesPlay) {
    start_level(0);
    screen->Onclick_Playscreen(0);
    frames(2);
    screen->Onclick_Playscreen(1);
    frames(60);
    screen->Onclick_Playscreen(0);
    frames(180);
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_EQ(screen->Number, 0);
}

TEST_F(LevelScreen, TheCountdownHoldsOnTheCutSceneAndStartPanels) {
    for (int panel : {4, 6}) {
        start_level(0);
        screen->Onclick_Playscreen(panel);
        frames(1);  // the one frame of countdown after any panel change
        const float held = screen->gametimer;
        frames(120);
        // Exact equality is meant: on these panels nothing at all may be taken off during the two
        // seconds.
        EXPECT_EQ(screen->gametimer, held) << "panel " << panel;
    }
}

TEST_F(LevelScreen, PlayHoldsOnThePauseOnlyAndIsSteeredOnThePlayPanelOnly) {
    start_level(1);
    auto& input = world.service<ho::Input>();
    // Visits every panel, then goes back through pause to play, so both flags are seen switching
    // on again as well as off. Ending on 0 leaves the screen in play for the run-out below.
    for (int panel : {0, 1, 2, 3, 4, 5, 6, 1, 0}) {
        screen->Onclick_Playscreen(panel);
        frames(1);
        EXPECT_EQ(world.play_held(), panel == 1) << "panel " << panel;
        EXPECT_EQ(input.play_enabled(), panel == 0) << "panel " << panel;
    }
    screen->gametimer = 0.05f;
    frames(5);
    EXPECT_EQ(screen->Number, 3);
    EXPECT_FALSE(input.play_enabled()) << "running out shuts play as the failed panel shows";
}

// Away from the game while playing: the pause panel, without the advert the pause button asks for,
// and a countdown that stands until the player resumes. Away from any other panel changes nothing.
TEST_F(LevelScreen, GoingAwayFromPlayPausesWithoutAnInterstitial) {
    // Each way takes the same flag, true for away. Focus reports the opposite sense, so its flag
    // is turned round.
    const std::pair<const char*, std::function<void(ho::World&, bool)>> ways[] = {
        {"background", [](ho::World& w, bool away) { w.notify_application_pause(away); }},
        {"focus", [](ho::World& w, bool away) { w.notify_application_focus(!away); }},
    };
    for (const auto& [way, go_away] : ways) {
        SCOPED_TRACE(way);
        start_level(1);
        screen->Onclick_Playscreen(0);
        frames(2);
        const int interstitials = ads->interstitials;
        go_away(world, true);
        EXPECT_EQ(screen->Number, 1);
        frames(1);
        // Read one frame after the pause, because a panel change still lets one frame of countdown
        // through.
        const float timer = screen->gametimer;
        frames(600);
        go_away(world, false);
        frames(10);
        EXPECT_EQ(screen->gametimer, timer) << "ten seconds away, the clock stood";
        EXPECT_EQ(ads->interstitials, interstitials);
        EXPECT_EQ(screen->Number, 1) << "coming back leaves the player on the pause panel";
        screen->Onclick_Playscreen(0);
        frames(60);
        // Sixty frames take off about one second; asking for 0.9 leaves room for rounding.
        EXPECT_LT(screen->gametimer, timer - 0.9f) << "RESUME runs the clock again";

        screen->Onclick_Playscreen(6);
        go_away(world, true);
        EXPECT_EQ(screen->Number, 6) << "the start panel stays";
        go_away(world, false);
    }
}

TEST_F(LevelScreen, EscapePausesPlayAndResumesIt) {
    start_level(1);
    screen->Onclick_Playscreen(0);
    frames(2);
    auto& input = world.service<ho::Input>();
    // Holds the key for one frame and releases it for one, so that the next call is a new press.
    auto press_escape = [&] {
        input.set_key(ho::InputSource::script, ho::KeyCode::Escape, true);
        frames(1);
        input.set_key(ho::InputSource::script, ho::KeyCode::Escape, false);
        frames(1);
    };
    press_escape();
    EXPECT_EQ(screen->Number, 1);
    EXPECT_EQ(ads->interstitials, 1) << "as the pause button does";
    press_escape();
    EXPECT_EQ(screen->Number, 0);
    screen->Onclick_Playscreen(6);
    press_escape();
    EXPECT_EQ(screen->Number, 6) << "Escape pauses play, not the start panel";
}

// Two calls take levelclear from absent, which reads as zero, to 2, and coins from 10 to 110.
// Screen_on is left at 1 by moving on to the next level and at 0 by going home.
TEST_F(LevelScreen, LeavingAClearedLevelCountsItAndPays) {
    start_level(3);
    game::progress(world).set(game::keys::coins, 10);
    screen->Level_Clear_next();
    screen->Level_Clear_next();
    EXPECT_EQ(game::progress(world).get(game::keys::levelclear), 2);
    EXPECT_EQ(game::progress(world).get(game::keys::coins), 110);
    EXPECT_EQ(game::progress(world).get(game::keys::Screen_on), 1);
    screen->Home();
    EXPECT_EQ(game::progress(world).get(game::keys::Screen_on), 0);
}

// Three seconds are 180 frames: after 170 the panel must not be up yet, after 190 it must be.
TEST_F(LevelScreen, ClearScreenShowsTheClearedPanelLater) {
    start_level(0);
    screen->clear_screen(3.0f);
    frames(170);
    EXPECT_NE(screen->Number, 2);
    frames(20);
    EXPECT_EQ(screen->Number, 2);
}

// The squirrel as the level builds it, wearing its own coat: the fur chosen on the carousel goes on
// every part instead, and a choice without a fur leaves the coat.
TEST(LevelScreenFur, TheChosenFurReplacesTheModelsOwnCoat) {
    // There are five furs, so 3 picks "fur_black" and 7 lies past the end of the list.
    for (int chosen : {3, 7}) {
        ho::World world;
        game::register_play_screen(ho::Registry::global());
        game::progress(world).set(game::keys::selectedsquirrel, chosen);
        ho::Object* body = world.create_object("Body");
        auto coat = std::make_shared<ho::Texture>(2, 2);
        std::vector<ho::MeshRenderer*> parts;
        // The tail is a child of the body, so the fur has to reach the renderers below the player
        // object too.
        for (ho::Object* part : {body, world.create_object("Tail", body)}) {
            parts.push_back(part->add_component<ho::MeshRenderer>());
            parts.back()->texture = coat;
        }
        ho::Object* root = world.create_object("Level Screen");
        root->set_active(false);
        auto* screen = root->add_component<game::Play_Screen>();
        screen->Selected_squirrel = {"fur_grey", "fur_red", "fur_brown", "fur_black", "fur_pale"};
        screen->player.reset(body);
        // No frame is stepped after this, so the fur must go on as the screen is activated.
        root->set_active(true);
        for (const ho::MeshRenderer* part : parts) {
            if (chosen == 3) {
                // Putting a fur on means dropping the coat's texture as well as naming the new
                // one.
                EXPECT_EQ(part->texture, nullptr);
                EXPECT_EQ(part->texture_name, "fur_black");
            } else {
                EXPECT_EQ(part->texture, coat) << "no fur for model " << chosen;
            }
        }
    }
}

}  // namespace
