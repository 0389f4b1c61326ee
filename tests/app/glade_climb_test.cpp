// The squirrel in the glade, driven through the touch-controls layer as a player would drive it.

#include "app/runner.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "player/player.h"
#include "player/spider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Loads the glade scene into a world inside the test process and steers the squirrel through
// script input, stepping the world at 60 frames a second. SetUp prepares the world and finds the
// squirrel; the tests then set an axis or key, step, and judge progress from the squirrel's
// position and up vector alone. The up vector tells which surface it clings to: near +y on level
// ground or the branch, near -z on the trunk's face.
class Glade : public ::testing::Test {
protected:
    void SetUp() override {
        game::RunOptions options;
        options.headless = true;
        options.frames = 1;
        options.scene = "glade";
        options.content_dir = HO_CONTENT_DIR;
        // The process id keeps test processes running side by side from sharing one store.
        prefs = std::filesystem::temp_directory_path() / ("hollowoak-glade-" + std::to_string(::getpid()) + ".db");
        options.prefs_file = prefs.string();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // the squirrel without checking it again.
        ASSERT_EQ(game::prepare_world(world, options), 0);
        for (ho::Object* o : world.objects())
            if (o->name() == "Squirrel") squirrel = o;
        ASSERT_NE(squirrel, nullptr);
        spider = squirrel->get_component<game::Spider>();
        ASSERT_NE(spider, nullptr);
    }

    // The axis keeps its value across frames until it is set again, so letting go takes a call
    // with 0.
    void hold_forward(float value) { world.service<ho::Input>().set_axis(ho::InputSource::script, "Vertical", value); }
    ho::vec3 position() const { return squirrel->transform().position(); }
    ho::vec3 up() const { return squirrel->transform().up(); }

    void TearDown() override {
        std::filesystem::remove(prefs);
        std::filesystem::remove(prefs.string() + "-wal");
        std::filesystem::remove(prefs.string() + "-shm");
    }

    std::filesystem::path prefs;
    ho::World world;
    // Both pointers refer to things that live in the world above; the fixture must not delete
    // them.
    ho::Object* squirrel = nullptr;
    game::Spider* spider = nullptr;
};

// Frame by frame the squirrel must go through these stages, in order; each names what it checks.
TEST_F(Glade, HeldForwardTheSquirrelClimbsTheTrunkAndWalksOutAlongTheBranch) {
    struct Stage {
        const char* name;
        bool (*reached)(const ho::vec3& position, const ho::vec3& up);
    };
    // The up limits are cosines: 0.99 allows about 8 degrees of tilt and 0.95 about 18.
    const Stage stages[] = {
        {"across the ground", [](const ho::vec3& p, const ho::vec3& u) { return p.z > 5.0f && p.y < 0.4f && u.y > 0.99f; }},
        {"up the trunk's face", [](const ho::vec3& p, const ho::vec3& u) { return p.y > 1.5f && p.y < 2.5f && u.z < -0.95f; }},
        {"out along the branch", [](const ho::vec3& p, const ho::vec3& u) { return p.z > 11.0f && p.y > 3.0f && u.y > 0.95f; }},
    };
    hold_forward(1.0f);
    std::size_t stage = 0;
    // At most 1800 frames, or 30 seconds, for the whole route. One stage at most is passed per
    // frame, so a later one cannot count before those ahead of it.
    for (int frame = 0; frame < 60 * 30 && stage < std::size(stages); ++frame) {
        world.step(1.0 / 60.0);
        if (stages[stage].reached(position(), up())) ++stage;
    }
    ASSERT_EQ(stage, std::size(stages)) << "stuck before " << stages[std::min(stage, std::size(stages) - 1)].name
                                        << " at " << position().x << ", " << position().y << ", " << position().z;

    // Let go on the branch: it stays there.
    hold_forward(0.0f);
    // Taken at the moment of release, so any coasting over the next two seconds counts against the
    // 0.05 allowed.
    const ho::vec3 resting = position();
    world.run_frames(120);
    EXPECT_NEAR(position().y, resting.y, 0.05f);
    EXPECT_NEAR(position().z, resting.z, 0.05f);
    EXPECT_GT(up().y, 0.95f);

}

TEST_F(Glade, SpaceOnTheTrunkDropsTheSquirrelToTheGround) {
    hold_forward(1.0f);
    for (int frame = 0; frame < 60 * 20 && position().y < 1.8f; ++frame) world.step(1.0 / 60.0);
    ASSERT_GT(position().y, 1.8f) << "never got up the trunk";
    // Height alone could come from a jump; the up vector shows that it clings to the trunk.
    ASSERT_LT(up().z, -0.95f);

    // Space lets go of the surface: the body rights itself and falls.
    world.service<ho::Input>().set_key(ho::InputSource::script, ho::KeyCode::Space, true);
    // Forward is still held, as is Space, for these 2.5 seconds, so the drop must win over the
    // climb.
    world.run_frames(150);
    EXPECT_LT(position().y, 0.5f);
    EXPECT_GT(up().y, 0.9f);
}

}  // namespace
