// The real level scene paused and covered: held forward for two seconds, the squirrel moves only on
// the play panel; on the pause panel the level's enemies neither move nor bite, and the squirrel's
// water and the countdown stand until play resumes.

#include "app/level_options.h"
#include "app/runner.h"
#include "levels/level1.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "player/player.h"
#include "shell/play_screen.h"
#include "shell/wiring.h"

#include <gtest/gtest.h>


namespace {

class PausedLevel : public ::testing::Test {
protected:
    void open_level(int levelload) {
        prefs = test::level_store("pause", levelload);
        ASSERT_EQ(game::prepare_world(world, test::level_options(levelload, prefs)), 0);
        world.run_frames(2);
        screen = world.find_object_of_type<game::Play_Screen>();
        director = world.find_object_of_type<game::level1>();
        player = world.find_object_of_type<game::Player>();
        ASSERT_TRUE(screen && director && player);
    }
    void TearDown() override { test::remove_store(prefs); }

    ho::vec3 squirrel_at() const { return player->transform().position(); }
    void hold_forward(bool held) {
        world.service<ho::Input>().set_axis(ho::InputSource::script, "Vertical", held ? 1.0f : 0.0f);
    }
    float water() const { return player->waterbar ? player->waterbar->fill_amount() : -1.0f; }

    std::filesystem::path prefs;
    ho::World world;
    game::Play_Screen* screen = nullptr;
    game::level1* director = nullptr;
    game::Player* player = nullptr;
};

float apart(const ho::vec3& a, const ho::vec3& b) { return glm::length(ho::vec2(a.x - b.x, a.z - b.z)); }

TEST_F(PausedLevel, HeldForwardMovesTheSquirrelOnlyOnThePlayPanel) {
    open_level(1);
    // The play panel last: every other one leaves the squirrel where it stood.
    for (int panel : {6, 4, 1, 2, 3, 0}) {
        screen->Onclick_Playscreen(panel);
        world.run_frames(30);
        const ho::vec3 from = squirrel_at();
        hold_forward(true);
        world.run_frames(120);
        hold_forward(false);
        const float moved = apart(from, squirrel_at());
        if (panel == 0)
            EXPECT_GT(moved, 2.0f);
        else
            EXPECT_LT(moved, 0.02f) << "panel " << panel;
    }
}

TEST_F(PausedLevel, ThePausePanelHoldsEnemiesVitalsAndTheCountdown) {
    open_level(9);  // three enemies round the partner
    screen->Onclick_Playscreen(0);
    world.run_frames(240);
    const ho::Image* partner_bar = director->partner_lvl10->get_component<game::wiring::Partner>()->Phealthbar.get();
    ASSERT_NE(partner_bar, nullptr);
    const std::vector<ho::Object*> enemies = {director->enemy_1.get(), director->enemy_2.get(), director->enemy_3.get()};

    screen->Onclick_Playscreen(1);
    world.run_frames(1);
    std::vector<ho::vec3> enemy_at;
    for (ho::Object* e : enemies) enemy_at.push_back(e->transform().position());
    const float partner_life = partner_bar->fill_amount(), drink = water(), timer = screen->gametimer;
    world.run_frames(140);  // inside the 2.5 s before the time scale's freeze
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    for (std::size_t i = 0; i < enemies.size(); ++i)
        EXPECT_EQ(enemies[i]->transform().position(), enemy_at[i]) << enemies[i]->name();
    EXPECT_EQ(partner_bar->fill_amount(), partner_life) << "no bites while paused";
    EXPECT_EQ(water(), drink);
    EXPECT_EQ(screen->gametimer, timer);

    screen->Onclick_Playscreen(0);
    world.run_frames(120);
    EXPECT_LT(screen->gametimer, timer - 1.5f);
    EXPECT_LT(partner_bar->fill_amount(), partner_life) << "the fight goes on where it stood";
}

}  // namespace
