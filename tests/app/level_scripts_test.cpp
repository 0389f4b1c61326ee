// Each authored level played through to its cleared panel by its own headless script, the way a
// player would: the touch-controls layer and the level's buttons.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

struct LevelScript {
    int levelload;
    const char* script;
    int frames;
    // How the level was won, beyond the panel: what its goal counts.
    std::function<void(const nlohmann::json& dump)> also = [](const nlohmann::json&) {};
};

TEST(LevelScripts, EachScriptReachesTheClearedPanel) {
    const LevelScript levels[] = {
        {0, "level1.txt", 1950},
        {1, "level2.txt", 1400,
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["player"]["health"].get<double>(), 99.0);
             EXPECT_GE(dump["player"]["water"].get<double>(), 0.9);
         }},
        {2, "level3.txt", 7700,
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["level_director"]["level_counter_lvl3"].get<int>(), 10) << "five items, two entries each";
             EXPECT_LE(dump["player"]["health"].get<double>(), 99.2) << "nothing eaten on the way";
             EXPECT_GE(dump["prefs"]["Nuts"].get<int>(), 5) << "the home stored what came in";
         }},
    };
    for (const auto& level : levels) {
        auto folder = test::fresh_folder("level-script");
        std::string args = "--headless --scene 1 --dump --frames " + std::to_string(level.frames) + " --level " +
                           std::to_string(level.levelload) + " --prefs '" + (folder / "prefs.db").string() +
                           "' --script '" + std::string(HO_CONTENT_DIR) + "/scripts/" + level.script + "'";
        auto result = test::run_game(args, folder);
        ASSERT_EQ(result.exit_code, 0) << level.script << "\n" << result.err;
        auto dump = nlohmann::json::parse(result.out);
        EXPECT_EQ(dump["scene"]["index"], 1) << level.script;
        EXPECT_EQ(dump["level_screen"]["panel"], 2) << level.script << " ended on another panel";
        SCOPED_TRACE(level.script);
        level.also(dump);
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
