// Each level played through to its cleared panel by its own headless script, the way a player would:
// the touch-controls layer and the level's buttons. The scripts are the autopilot's recorded runs, so
// they hold what a replay of the game's input reaches, in this build, frame for frame.

#include "app/level_script.h"
#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

namespace {

struct LevelScript {
    int levelload;
    const char* script;
    // How the level was won, beyond the panel: what its goal counts.
    std::function<void(const nlohmann::json& dump)> also = [](const nlohmann::json&) {};
};

// The director's watched bars are read through its references, so a beaten enemy (switched off
// by its death) still shows what it was left with: a tenth of its bar at most, as the director
// counts beaten (the bar's float, a hair over the double 0.1).
void expect_beaten(const nlohmann::json& dump, std::initializer_list<const char*> fields) {
    for (const char* field : fields) {
        const auto& fill = dump["level_director"]["fills"][field];
        ASSERT_TRUE(fill.is_number()) << field;
        EXPECT_LE(fill.get<double>(), static_cast<double>(0.1f)) << field;
    }
}

// The pointer leads into `dump`, so it is valid only as long as the dump is. The first entry with
// the name wins, and no match gives nullptr.
const nlohmann::json* creature(const nlohmann::json& dump, const char* name) {
    for (const auto& c : dump["creatures"])
        if (c["name"] == name) return &c;
    return nullptr;
}

// Distance over the ground, with the height at index 1 left out: (0, 5, 0) and (3, 0, 4) are 5
// apart.
double apart(const nlohmann::json& a, const nlohmann::json& b) {
    const double dx = a[0].get<double>() - b[0].get<double>(), dz = a[2].get<double>() - b[2].get<double>();
    return std::sqrt(dx * dx + dz * dz);
}

nlohmann::json run_script(int levelload, const std::string& script, int frames, const std::filesystem::path& folder) {
    if (frames <= 0) {
        ADD_FAILURE() << script << " is no recording: it gives no frames to replay";
        return nlohmann::json();
    }
    std::string args = "--headless --scene 1 --dump --frames " + std::to_string(frames) + " --level " +
                       std::to_string(levelload) + " --prefs '" + (folder / "prefs.db").string() + "' --script '" +
                       script + "'";
    auto result = test::run_game(args, folder);
    EXPECT_EQ(result.exit_code, 0) << script << "\n" << result.err;
    return result.exit_code == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
}

TEST(LevelScripts, EachScriptReachesTheClearedPanel) {
    const LevelScript levels[] = {
        {0, "level1.txt"},
        {1, "level2.txt",
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["player"]["health"].get<double>(), 99.0);
             EXPECT_GE(dump["player"]["water"].get<double>(), 0.9);
         }},
        {2, "level3.txt",
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["level_director"]["level_counter_lvl3"].get<int>(), 10) << "five items, two entries each";
             EXPECT_LE(dump["player"]["health"].get<double>(), 99.2) << "nothing eaten on the way";
             EXPECT_GE(dump["prefs"]["Nuts"].get<int>(), 5) << "the home stored what came in";
         }},
        {3, "level4.txt",
         [](const nlohmann::json& dump) {
             expect_beaten(dump, {"Enemy_1", "Enemy_2"});
         }},
        {4, "level5.txt",
         [](const nlohmann::json& dump) {
             expect_beaten(dump, {"scor"});
             const auto& director = dump["level_director"];
             EXPECT_GT(director["fills"]["partner_lvl5"].get<double>(), 0.1) << "she lived";
             EXPECT_LE(director["partner_to_clear_point"].get<double>(), 4.0) << "she came home";
             EXPECT_FALSE(director["pointer"].get<bool>()) << "the squirrel came to the home's door";
         }},
        {5, "level6.txt",
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["level_director"]["level_counter"].get<int>(), 5) << "three items, two entries each";
         }},
        {6, "level7.txt",
         [](const nlohmann::json& dump) {
             expect_beaten(dump, {"scorpion_1", "scorpion_2"});
             EXPECT_GT(dump["level_director"]["fills"]["partner_lvl7"].get<double>(), 0.1);
             const auto* her = creature(dump, "Partner");
             ASSERT_NE(her, nullptr) << "she lived";
             EXPECT_LT(apart((*her)["position"], dump["player"]["position"]), 8.0) << "she came along";
         }},
        {7, "level8.txt",
         [](const nlohmann::json& dump) {
             const auto& director = dump["level_director"];
             EXPECT_LT(director["distance_lvl8"].get<double>(), 4.0);
             EXPECT_GT(director["fills"]["partner_lvl8"].get<double>(), 0.1);
             const auto* her = creature(dump, "Partner");
             ASSERT_NE(her, nullptr);
             EXPECT_LT(apart((*her)["position"], dump["player"]["position"]), 8.0) << "she came along";
         }},
        {8, "level9.txt",
         [](const nlohmann::json& dump) {
             const auto& director = dump["level_director"];
             EXPECT_GE(director["level_counter_lvl9"].get<int>(), 6);
             // Both volumes counted: the partner's spot (level_counter) and the home's (level_counter_lvl3).
             EXPECT_GT(director["level_counter"].get<int>(), 0);
             EXPECT_GT(director["level_counter_lvl3"].get<int>(), 0);
         }},
        {9, "level10.txt",
         [](const nlohmann::json& dump) {
             expect_beaten(dump, {"enemy_1", "enemy_2", "enemy_3"});
             EXPECT_GT(dump["level_director"]["fills"]["partner_lvl10"].get<double>(), 0.09);
         }},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.script);
        auto folder = test::fresh_folder("level-script");
        auto dump = run_script(level.levelload, test::level_script(level.script).string(),
                               test::recorded_frames(level.script), folder);
        if (dump.is_null()) continue;
        EXPECT_EQ(dump["scene"]["index"], 1);
        EXPECT_EQ(dump["level_screen"]["panel"], 2) << "ended on another panel";
        level.also(dump);
        std::filesystem::remove_all(folder);
    }
}

// A squirrel that only presses PLAY and stands there: the enemies have the partner to themselves,
// and her death fails the level long before the clock would.
TEST(LevelScripts, StandingStillWhileThePartnerIsAttackedFails) {
    auto folder = test::fresh_folder("level-script-idle");
    auto dump = run_script(9, test::level_script("level10_standing_still.txt").string(), 60 * 60, folder);
    ASSERT_FALSE(dump.is_null());
    EXPECT_EQ(dump["level_screen"]["panel"], 3);
    EXPECT_LE(dump["level_director"]["fills"]["partner_lvl10"].get<double>(), 0.09);
    EXPECT_GT(dump["level_screen"]["timer"].get<double>(), 120.0) << "failed by her death, not the clock";
    std::filesystem::remove_all(folder);
}

}  // namespace
