// Each of the ten levels starts the squirrel upright on open ground, from where it can walk away:
// held forward for fifteen seconds, it gets at least five metres from its start point.

#include "app/level_options.h"
#include "app/runner.h"
#include "levels/level1.h"
#include "shell/play_screen.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>


namespace {

ho::Object* squirrel_of(const ho::World& world) {
    for (ho::Object* o : world.objects())
        if (o->path() == "Squirrel") return o;
    return nullptr;
}

TEST(LevelStarts, EveryStartPointLetsTheSquirrelWalkFiveMetresAway) {
    for (int levelload = 0; levelload < 10; ++levelload) {
        SCOPED_TRACE("level " + std::to_string(levelload + 1));
        const auto prefs = test::level_store("starts", levelload);
        {
            ho::World world;
            ASSERT_EQ(game::prepare_world(world, test::level_options(levelload, prefs)), 0);
            world.run_frames(2, 1.0 / 60.0);
            // The cut-scenes of levels 1 and 8 end as their skip controls end them.
            if (auto* director = world.find_object_of_type<game::level1>()) {
                if (levelload == 0) director->stoptimeline();
                if (levelload == 7) director->stoptimeline8();
            }
            world.run_frames(30, 1.0 / 60.0);
            // PLAY on the start panel: only play's panel lets the controls reach the squirrel.
            if (auto* screen = world.find_object_of_type<game::Play_Screen>()) screen->Onclick_Playscreen(0);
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
        test::remove_store(prefs);
    }
}

}  // namespace
