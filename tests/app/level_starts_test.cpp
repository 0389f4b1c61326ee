// Each of the ten levels starts the squirrel upright on open ground, from where it can walk away:
// held forward for fifteen seconds, it gets at least five metres from its start point.

#include "app/runner.h"
#include "levels/level1.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

ho::Object* squirrel_of(const ho::World& world) {
    for (ho::Object* o : world.objects())
        if (o->path() == "Squirrel") return o;
    return nullptr;
}

TEST(LevelStarts, EveryStartPointLetsTheSquirrelWalkFiveMetresAway) {
    for (int levelload = 0; levelload < 10; ++levelload) {
        SCOPED_TRACE("level " + std::to_string(levelload + 1));
        const auto prefs = std::filesystem::temp_directory_path() /
                           ("hollowoak-starts-" + std::to_string(::getpid()) + "-" + std::to_string(levelload) + ".db");
        {
            ho::World world;
            game::RunOptions options;
            options.headless = true;
            options.scene = "1";
            options.level = levelload;
            options.content_dir = HO_CONTENT_DIR;
            options.prefs_file = prefs.string();
            ASSERT_EQ(game::prepare_world(world, options), 0);
            world.run_frames(2, 1.0 / 60.0);
            // The cut-scenes of levels 1 and 8 end as their skip controls end them.
            if (auto* director = world.find_object_of_type<game::level1>()) {
                if (levelload == 0) director->stoptimeline();
                if (levelload == 7) director->stoptimeline8();
            }
            world.run_frames(30, 1.0 / 60.0);
            ho::Object* squirrel = squirrel_of(world);
            ASSERT_NE(squirrel, nullptr);
            const ho::vec3 start = squirrel->transform().position();
            EXPECT_GT(squirrel->transform().up().y, 0.9f) << "upright where it starts";

            world.service<ho::Input>().set_axis(ho::InputSource::script, "Vertical", 1.0f);
            float furthest = 0.0f;
            for (int frame = 0; frame < 15 * 60; ++frame) {
                world.step(1.0 / 60.0);
                const ho::vec3 at = squirrel->transform().position();
                furthest = std::max(furthest, glm::length(ho::vec2(at.x - start.x, at.z - start.z)));
            }
            EXPECT_GE(furthest, 5.0f) << "from " << start.x << ", " << start.y << ", " << start.z;
        }
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + end);
    }
}

}  // namespace
