// Every authored scene loads with the game's components and runs without an error line, and the
// ways between the menu and the level work through their buttons.

#include "app/runner.h"
#include "platform/ads/ad_services.h"
#include "platform/core/helper_thread.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ads/advert_screen.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_rect.h"
#include "creatures/enemy.h"
#include "creatures/partner.h"
#include "player/player.h"
#include "shell/menu_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

class GameScenes : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::filesystem::temp_directory_path() / ("hollowoak-scenes-" + std::to_string(::getpid()) + ".db");
    }
    void TearDown() override {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + suffix);
    }
    int start_in(ho::World& world, const char* scene) {
        game::RunOptions options;
        options.headless = true;
        options.frames = 1;
        options.scene = scene;
        options.content_dir = HO_CONTENT_DIR;
        options.prefs_file = prefs.string();
        return game::prepare_world(world, options);
    }
    std::filesystem::path prefs;
};

TEST_F(GameScenes, EverySceneLoadsAndRunsWithoutErrors) {
    for (const char* scene : {"0", "1", "consent", "glade", "woodland", "arena"}) {
        SCOPED_TRACE(scene);
        ho::LogCapture log;
        ho::World world;
        ASSERT_EQ(start_in(world, scene), 0);
        world.run_frames(30);
        EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
    }
}

// A process that cannot start a thread (a tight `ulimit -u` or `-v`) still plays: the meshes, the
// sounds and the advert networks' callbacks are made on the main thread, with one line saying so.
TEST_F(GameScenes, WithoutHelperThreadsTheGameStartsAndPlaysOnTheMainThread) {
    ho::LogCapture log;
    ho::refuse_helper_threads(true);
    {
        ho::World world;
        ASSERT_EQ(start_in(world, "0"), 0);
        world.run_frames(60);
        ASSERT_EQ(world.load_scene_now(ho::SceneRequest{1, "level"}), true);
        world.run_frames(60);
        EXPECT_TRUE(ho::ad_services(world).primary().initialized());
    }
    ho::refuse_helper_threads(false);
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(log.count("cannot be started"), 1u) << ::testing::PrintToString(log.texts());
}

TEST_F(GameScenes, TheMenusPlayLoadsTheLevelAndTheLevelsHomeGoesBack) {
    ho::World world;
    ASSERT_EQ(start_in(world, "0"), 0);
    auto click = [&](const char* cls, const char* op, std::optional<std::string> arg = std::nullopt) {
        ho::Button* b = ho::find_bound_button(world, cls, op, arg);
        ASSERT_NE(b, nullptr) << cls << "." << op;
        b->click();
        world.run_frames(2);
    };
    // Loading, the main menu's PLAY, START on the carousel, level 1, PLAY.
    world.run_frames(111);
    click("Menu_Code", "Onclick_Selecttion", "2");
    click("Menu_Code", "Squirrel_Selection_next");
    click("Menu_Code", "Onclick_lvl_Selection", "0");
    click("Menu_Code", "Lvl_Load");
    for (int frame = 0; frame < 300 && world.active_scene()->build_index() == 0; ++frame) world.step(1.0 / 60.0);
    ASSERT_EQ(world.active_scene()->build_index(), 1);

    world.run_frames(5);
    // Level 1 opens on its cut-scene: skip it, start play, pause; home is on the pause panel.
    click("level1", "stoptimeline");
    click("Play_Screen", "Onclick_Playscreen", "0");
    ho::Button* pause = ho::find_bound_button(world, "Play_Screen", "Onclick_Playscreen", "1");
    ASSERT_NE(pause, nullptr);
    pause->click();
    world.step(1.0 / 60.0);
    ho::Button* home = ho::find_bound_button(world, "Play_Screen", "Home");
    ASSERT_NE(home, nullptr);
    home->click();
    world.step(1.0 / 60.0);
    EXPECT_EQ(world.active_scene()->build_index(), 0);
    // Home takes the main menu's way in: the loading screen, then the main menu.
    world.step(1.0 / 60.0);
    EXPECT_EQ(game::Menu_Code::Number, 0);
    world.run_frames(110);
    EXPECT_EQ(game::Menu_Code::Number, 1);
}

// The menu shows a banner at the bottom centre; a button under it could not be pressed. Each screen
// is checked once its panels have slid in.
TEST_F(GameScenes, NoMenuButtonLiesUnderTheBanner) {
    ho::World world;
    ASSERT_EQ(start_in(world, "0"), 0);
    const ho::Rect banner = ho::AdvertScreen::banner_rect(ho::AdSize::banner(), ho::AdPosition::bottom);
    auto overlaps = [](const ho::Rect& a, const ho::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    auto check_screen = [&](const char* screen) {
        SCOPED_TRACE(screen);
        world.run_frames(90);
        int buttons = 0;
        for (ho::Button* b : world.find_objects_of_type<ho::Button>()) {
            if (!b->clickable()) continue;
            auto r = ho::ui_rect_of(b->object());
            ASSERT_TRUE(r.has_value()) << b->object().name();
            ++buttons;
            EXPECT_FALSE(overlaps(*r, banner)) << b->object().name() << " at " << r->x << ", " << r->y;
        }
        EXPECT_GT(buttons, 0);
    };
    world.run_frames(111);
    check_screen("main menu");
    ho::find_bound_button(world, "Menu_Code", "Onclick_Selecttion", "2")->click();
    check_screen("carousel");
    ho::find_bound_button(world, "Menu_Code", "Squirrel_Selection_next")->click();
    check_screen("levels");
}

}  // namespace

namespace {

// The level counts an enemy beaten at a bar of 0.1 or below, and the enemy dies only below 0.1: a
// bar that blows could bring to exactly 0.1 would end a level with its enemy alive. Every blow an
// enemy can take in its level, the squirrel's bites and its partner's, is tried in every mix.
TEST_F(GameScenes, NoMixOfBlowsLeavesAnEnemyExactlyOnTheBeatenLine) {
    ho::World world;
    ASSERT_EQ(start_in(world, "1"), 0);
    std::vector<game::Enemy*> enemies;
    for (ho::Object* o : world.objects())
        if (auto* e = o->get_component<game::Enemy>()) enemies.push_back(e);
    ASSERT_GE(enemies.size(), 10u);
    for (const game::Enemy* e : enemies) {
        SCOPED_TRACE(e->object().path());
        std::vector<float> blows{game::Player::bite_damage, 2.0f * game::Player::bite_damage, 3.0f * game::Player::bite_damage};
        const ho::Object* level = &e->object();
        while (level->parent()) level = level->parent();
        std::vector<game::Partner*> partners;
        level->get_components_in_children<game::Partner>(partners, true);
        for (const game::Partner* p : partners) blows.push_back(p->Attack_power);
        // Health left, in thousandths, reachable from the start.
        std::set<long> seen, next{std::lround(e->health * 1000.0f)};
        while (!next.empty()) {
            const long h = *next.begin();
            next.erase(next.begin());
            if (h <= 0 || !seen.insert(h).second) continue;
            const double fill = static_cast<double>(h) / (e->health * 1000.0);
            EXPECT_GT(std::abs(fill - 0.1), 1e-3) << "health " << h / 1000.0 << " of " << e->health;
            for (float blow : blows) next.insert(h - std::lround(blow * 1000.0f));
        }
    }
}

}  // namespace
