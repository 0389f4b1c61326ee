// Each authored level played through to its cleared panel by its own headless script, the way a
// player would: the touch-controls layer and the level's buttons.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct LevelScript {
    int levelload;
    const char* script;
    int frames;
};

TEST(LevelScripts, EachScriptReachesTheClearedPanel) {
    const LevelScript levels[] = {
        {0, "level1.txt", 700},
        {1, "level2.txt", 1100},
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
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
