// The woodland as a player first sees it after a few steps: a picture that is not blank, with the
// squirrel in the middle of it where the follow camera keeps it.

#include "app/runner.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/render/screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

class WoodlandPicture : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::filesystem::temp_directory_path() / ("hollowoak-picture-" + std::to_string(::getpid()) + ".db");
        game::RunOptions options;
        options.headless = true;
        options.frames = 1;
        options.scene = "woodland";
        options.content_dir = HO_CONTENT_DIR;
        options.prefs_file = prefs.string();
        ASSERT_EQ(game::prepare_world(world, options), 0);
        for (ho::Object* o : world.objects())
            if (o->compare_tag("Player")) squirrel = o;
        ASSERT_NE(squirrel, nullptr);
    }
    void TearDown() override {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + suffix);
    }

    void show_squirrel(bool shown) {
        std::vector<ho::MeshRenderer*> renderers;
        squirrel->get_components_in_children<ho::MeshRenderer>(renderers, true);
        for (ho::MeshRenderer* r : renderers) r->set_enabled(shown);
    }

    std::filesystem::path prefs;
    ho::World world;
    ho::Object* squirrel = nullptr;
};

TEST_F(WoodlandPicture, AfterAShortWalkTheSquirrelIsNearTheCentreOfAPictureThatIsNotBlank) {
    // The same input a player gives: a stick held forward for two seconds, then let go.
    auto& input = world.service<ho::Input>();
    input.set_axis(ho::InputSource::script, "Vertical", 1.0f);
    world.run_frames(120);
    input.set_axis(ho::InputSource::script, "Vertical", 0.0f);
    world.run_frames(60);

    constexpr int width = 320;
    constexpr int height = 180;
    std::string error;
    auto with = ho::capture_world(world, width, height, &error);
    if (!with) GTEST_SKIP() << "no GL here: " << error;
    show_squirrel(false);
    auto without = ho::capture_world(world, width, height, &error);
    ASSERT_TRUE(without) << error;

    // Not blank: the picture holds many colours, not one fill.
    int distinct_rows = 0;
    for (int y = 1; y < height; ++y)
        if (glm::length(with->at(width / 2, y) - with->at(width / 2, y - 1)) > 0.01f) ++distinct_rows;
    EXPECT_GT(distinct_rows, 10);

    // The squirrel's pixels are the ones that change when it is not drawn.
    double sum_x = 0.0, sum_y = 0.0;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (glm::length(with->at(x, y) - without->at(x, y)) > 0.05f) {
                sum_x += x;
                sum_y += y;
                ++count;
            }
    ASSERT_GT(count, 40) << "the squirrel is not in the picture";
    EXPECT_NEAR(sum_x / count, width / 2.0, width * 0.15);
    EXPECT_NEAR(sum_y / count, height / 2.0, height * 0.25);
}

}  // namespace
