// The autopilot's plans read the spots they steer by from the level scene's named objects: each
// level's plan finds all of its own in the scene as it loads, and one the scene lacks leaves no plan
// and names what is missing.

#include "app/autopilot/level_plans.h"
#include "app/runner.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

namespace {

std::vector<std::string> errors_since_cleared() {
    std::vector<std::string> out;
    for (const ho::LogLine& line : ho::Log::recent())
        if (line.level == ho::LogLevel::error) out.push_back(line.text);
    return out;
}

TEST(AutopilotPlans, EveryLevelFindsItsSpotsInTheLevelScene) {
    const auto store =
        std::filesystem::temp_directory_path() / ("hollowoak-plans-" + std::to_string(::getpid()) + ".db");
    {
        ho::World world;
        game::RunOptions options;
        options.headless = true;
        options.scene = "1";
        options.content_dir = HO_CONTENT_DIR;
        options.prefs_file = store.string();
        ASSERT_EQ(game::prepare_world(world, options), 0);
        // Only the first level's objects are switched on: the others' spots are read all the same.
        for (int levelload = 0; levelload < 10; ++levelload) {
            SCOPED_TRACE("level " + std::to_string(levelload + 1));
            ho::Log::clear_recent();
            EXPECT_TRUE(game::plan_for_level(world, levelload).has_value());
            EXPECT_EQ(errors_since_cleared(), std::vector<std::string>{});
        }
        EXPECT_FALSE(game::plan_for_level(world, 10).has_value()) << "there is no eleventh level";
    }
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + end);
}

TEST(AutopilotPlans, ASpotTheSceneLacksIsNamedAndLeavesNoPlan) {
    ho::World world;
    world.create_empty_scene("spots");
    ho::Object* oak = world.create_object("Hollow Oak");
    world.create_object("Door Step", oak);
    world.create_object("Passage Inside", oak);

    ho::Log::clear_recent();
    EXPECT_FALSE(game::plan_for_level(world, 2).has_value()) << "level 3 stores food in the Hollow Oak";
    const auto errors = errors_since_cleared();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("'Hollow Oak/Trunk Foot'"), std::string::npos) << errors.front();

    ho::Log::clear_recent();
    EXPECT_TRUE(game::plan_for_level(world, 3).has_value()) << "level 4 only bites, wherever its creatures are";
    EXPECT_EQ(errors_since_cleared(), std::vector<std::string>{});
}

}  // namespace
