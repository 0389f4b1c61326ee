// The loop a player lives in, headless and through the menu's own buttons: launch, the carousel,
// a fur bought with coins, level 1 chosen and cleared with its script's moves, back on the level
// selection with level 2 open, and level 2 started. Also the menu's way out.

#include "app/level_script.h"
#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// Launch to the level's load: the loading screen (110 frames), Play, three steps along the
// carousel to the black fur (1500 coins), buy it, START, level 1, PLAY.
constexpr const char* menu_to_level1 = R"(120 press Menu_Code.Onclick_Selecttion 2
125 press Menu_Code.Increment
130 press Menu_Code.Increment
135 press Menu_Code.Increment
140 press Menu_Code.BuySquirrel
145 press Menu_Code.Squirrel_Selection_next
150 press Menu_Code.Onclick_lvl_Selection 0
155 press Menu_Code.Lvl_Load
)";
// The level-loading bar fills in 284 frames from PLAY at frame 155; the level scene is loaded at
// the end of frame 438, so its first frame is 439.
constexpr int level1_first_frame = 439;
// Level 1's script shows the cleared panel by the end of its recording.
int level1_cleared() { return level1_first_frame + test::recorded_frames("level1.txt"); }

// Level 1's own script, its frames moved to where the level starts in this run.
std::string level1_moves() {
    std::istringstream in(test::read_file(test::level_script("level1.txt")));
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        out << std::stoi(line.substr(0, space)) + level1_first_frame << line.substr(space) << '\n';
    }
    return out.str();
}

class MenuLoop : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("menu-loop"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Each run from a fresh install, with the coins for the black fur.
    nlohmann::json play(const std::string& script, int frames, const std::string& extra = "") {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(folder / (std::string("prefs.db") + suffix));
        test::write_file(folder / "loop.txt", script);
        auto result = test::run_game("--headless --dump --pref coins=1500 --frames " + std::to_string(frames) +
                                         " --prefs '" + (folder / "prefs.db").string() + "' --script '" +
                                         (folder / "loop.txt").string() + "' " + extra,
                                     folder);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.exit_code == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
    }

    std::filesystem::path folder;
};

TEST_F(MenuLoop, FromLaunchThroughLevelOneToTheStartOfLevelTwo) {
    const int back = level1_cleared() + 1;
    const std::string script = std::string(menu_to_level1) + level1_moves() + std::to_string(back) +
                               " press Play_Screen.Level_Clear_next\n" + std::to_string(back + 4) +
                               " press Menu_Code.Onclick_lvl_Selection 1\n" + std::to_string(back + 8) +
                               " press Menu_Code.Lvl_Load\n";

    // On the cleared panel, with the bought fur on.
    auto cleared = play(script, back);
    ASSERT_FALSE(cleared.is_null());
    EXPECT_EQ(cleared["scene"]["index"], 1);
    EXPECT_EQ(cleared["level_screen"]["panel"], 2);
    EXPECT_EQ(cleared["player"]["fur"], "fur_black");
    EXPECT_EQ(cleared["prefs"]["coins"], 0) << "1500 coins paid for the black fur";
    EXPECT_EQ(cleared["prefs"]["unlock3"], 1);
    EXPECT_EQ(cleared["prefs"]["selectedsquirrel"], 3);

    // NEXT: the menu opens on the level selection, with level 2's button open.
    auto menu = play(script, back + 3);
    ASSERT_FALSE(menu.is_null());
    EXPECT_EQ(menu["scene"]["index"], 0);
    EXPECT_EQ(menu["menu"]["screen"], 3);
    EXPECT_EQ(menu["menu"]["level_buttons"][0], true);
    EXPECT_EQ(menu["menu"]["level_buttons"][1], false);
    EXPECT_EQ(menu["prefs"]["levelclear"], 1);
    EXPECT_EQ(menu["prefs"]["coins"], 50);

    // Level 2 chosen and started.
    auto level2 = play(script, back + 8 + 300);
    ASSERT_FALSE(level2.is_null());
    EXPECT_EQ(level2["scene"]["index"], 1);
    EXPECT_EQ(level2["prefs"]["levelload"], 1);
    EXPECT_EQ(level2["level_screen"]["panel"], 6);
    EXPECT_GT(level2["level_screen"]["timer"].get<double>(), 239.9) << "level 2's fresh 240 s";
}

// Fingers on the screens as drawn: PLAY on the main menu (its buttons slid in by frame 200), the
// carousel's right arrow, BACK.
TEST_F(MenuLoop, TheScreensAnswerTouchesWhereTheirButtonsAreDrawn) {
    const std::string touches =
        "200 touch 300 380 down\n201 touch 300 380 up\n"
        "260 touch 1218 360 down\n261 touch 1218 360 up\n"
        "300 touch 120 645 down\n301 touch 120 645 up\n";
    const std::pair<int, std::pair<int, int>> after[] = {{230, {2, 0}}, {280, {2, 1}}, {330, {1, 1}}};
    // Where no consent is asked: the consent form a fresh store meets is modal and would take the touches.
    test::write_file(folder / "no_consent.json", R"({"consent": {"geography": "other"}})");
    const std::string settings = "--settings '" + (folder / "no_consent.json").string() + "'";
    for (const auto& [frames, shown] : after) {
        auto dump = play(touches, frames, settings);
        ASSERT_FALSE(dump.is_null());
        EXPECT_EQ(dump["menu"]["screen"], shown.first) << "after frame " << frames;
        EXPECT_EQ(dump["menu"]["carousel"], shown.second) << "after frame " << frames;
    }
}

TEST_F(MenuLoop, QuittingEndsTheRunAtOnceAndSaysSo) {
    auto dump = play("120 press Menu_Code.Onclick_Selecttion 5\n125 press Menu_Code.QuitTheGame\n", 600);
    ASSERT_FALSE(dump.is_null());
    EXPECT_EQ(dump["frame"], 126) << "the run ends with the frame that quit";
    bool said = false;
    for (const auto& line : dump["log"]) said = said || line == "Game is exiting";
    EXPECT_TRUE(said);
}

TEST_F(MenuLoop, TheFreeCoinsButtonAsksTheAdController) {
    auto dump = play("120 press Menu_Code.RewardVideo\n", 122);
    ASSERT_FALSE(dump.is_null());
    EXPECT_EQ(dump["ads"]["overlays"], nlohmann::json::array({"loading"})) << "a rewarded advert is on its way";
    EXPECT_EQ(dump["ads"]["banner_rect"]["shown"], false) << "the menu's first frame hides the rectangle banner";
}

}  // namespace
