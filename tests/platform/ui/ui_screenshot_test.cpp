// The retained UI in a real frame, offscreen: a half-filled bar shows its colour over half its width
// and a text puts glyphs inside its rectangle, over the scene's clear colour.

#include "ui_test_support.h"

#include "platform/render/render_components.h"
#include "platform/render/screenshot.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/waypoint_marker.h"

#include <cmath>

#include <filesystem>
#include <iostream>

using namespace ho;
using namespace ui_test;

namespace {

// Renders the fixture's world offscreen and compares single pixels with the colours the UI was
// given. SetUp adds a camera that clears to a known colour, so whatever differs from it was drawn.
// The tests call shoot for a picture and skip when the first one can't be made, with the reason
// left in `why`. The names of pictures taken are remembered so that TearDown can delete their PNG
// files after a pass.
class UiScreenshotTest : public UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        Log::set_echo(false);
        Camera* camera = world.create_object("Camera")->add_component<Camera>();
        camera->clear = CameraClear::color;
        camera->clear_color = background;
    }
    // Turns the echo back on first, since Log's setting is shared and would otherwise stay off for
    // later tests.
    void TearDown() override {
        Log::set_echo(true);
        // A failed test keeps its pictures to look at.
        if (HasFailure()) {
            std::cout << "pictures kept in " << folder().string() << "\n";
        } else {
            // The overload with an error code doesn't throw, so a PNG that was never written
            // doesn't fail the teardown.
            std::error_code ignored;
            for (const std::string& name : shots_) std::filesystem::remove(folder() / (name + ".png"), ignored);
        }
    }
    static std::filesystem::path folder() { return std::filesystem::temp_directory_path() / "ho-ui-tests"; }

    // The frame at 1280 × 720, one picture pixel per reference pixel; also kept as a PNG to look at.
    std::optional<PixelImage> shoot(const std::string& name) {
        std::string error;
        // No image means the frame could not be captured. That is passed on as nullopt and not as
        // a failure, so the caller decides whether to skip.
        auto image = capture_world(world, 1280, 720, &error);
        if (!image) {
            why = error;
            return std::nullopt;
        }
        std::filesystem::create_directories(folder());
        // Draws the world a second time for the file; the checks use the image captured above. The
        // folder has to exist by now.
        render_screenshot(world, (folder() / (name + ".png")).string());
        shots_.push_back(name);
        return image;
    }

    // Distance in RGB with alpha left out. The slack of 0.08 absorbs rounding to 8 bits and small
    // blending differences, while the test colours lie further apart than that.
    static bool near(const vec4& a, const vec4& b) { return glm::length(vec3(a) - vec3(b)) < 0.08f; }

    const vec4 background{0.10f, 0.12f, 0.16f, 1.0f};
    std::string why;
    std::vector<std::string> shots_;
};

TEST_F(UiScreenshotTest, HalfFilledBarAndTextShowInTheirRects) {
    const vec4 red{0.9f, 0.15f, 0.1f, 1.0f};
    Object* panel = add_box(*canvas_object, "Panel", {80.0f, 80.0f}, {560.0f, 360.0f});
    panel->add_component<Image>()->color = {0.25f, 0.35f, 0.25f, 1.0f};
    panel->get_component<Image>()->corner_radius = 24.0f;
    Object* bar = add_box(*panel, "Health Bar", {40.0f, 40.0f}, {400.0f, 60.0f});
    auto* fill = bar->add_component<Image>();
    fill->color = red;
    fill->set_fill_amount(0.5f);
    Object* label = add_box(*canvas_object, "Objective", {700.0f, 100.0f}, {400.0f, 200.0f});
    auto* text = label->add_component<Text>();
    text->text = "Bring three acorns back to the old oak";
    text->font_size = 36.0f;
    // Bright yellow and inactive: if it were drawn, the background check at its middle, (850,
    // 500), would fail.
    Object* hidden = add_box(*canvas_object, "Hidden", {700.0f, 400.0f}, {300.0f, 200.0f});
    hidden->add_component<Image>()->color = {1.0f, 1.0f, 0.0f, 1.0f};
    hidden->set_active(false);

    auto image = shoot("panel");
    // A machine without a usable GL context can't run this test, which says nothing about the UI,
    // so it is skipped.
    if (!image) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;

    // The bar spans x 120..520 at y 120..180 with its left half red; the panel shows to its right.
    EXPECT_TRUE(near(image->at(130, 150), red));
    // Half of 400 is 200, so the fill ends at x = 320. The samples at 310 and 330 stand ten pixels
    // to either side, clear of a blended edge.
    EXPECT_TRUE(near(image->at(310, 150), red));
    EXPECT_FALSE(near(image->at(330, 150), red)) << "half filled: the right half is not the bar's colour";
    EXPECT_FALSE(near(image->at(500, 150), red));
    EXPECT_TRUE(near(image->at(500, 150), {0.25f, 0.35f, 0.25f, 1.0f})) << "the panel under the bar";
    // The corner's arc is centred at (104, 104) with radius 24. This point is 21 pixels away in
    // both directions, about 29.7 in all, so it lies outside the arc though inside the panel's
    // box.
    EXPECT_TRUE(near(image->at(83, 83), background)) << "the panel's corner is rounded";

    int inside = 0, outside = 0;
    // Scans the text's rectangle and a margin of at least 40 pixels around it. Starting at x = 660
    // keeps the panel, which ends at 640, out of the count.
    for (int y = 60; y < 340; ++y)
        for (int x = 660; x < 1240; ++x) {
            const bool in_rect = x >= 700 && x < 1100 && y >= 100 && y < 300;
            if (!near(image->at(x, y), background)) ++(in_rect ? inside : outside);
        }
    EXPECT_GT(inside, 1500) << "the text's glyphs";
    EXPECT_EQ(outside, 0) << "text stays in its rectangle";
    EXPECT_TRUE(near(image->at(850, 500), background)) << "a hidden image is not drawn";
}

TEST_F(UiScreenshotTest, APressedButtonIsDrawnDarker) {
    Object* o = add_box(*canvas_object, "Button", {100.0f, 100.0f}, {200.0f, 100.0f});
    o->add_component<Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
    auto* button = o->add_component<Button>();
    auto up = shoot("button_up");
    if (!up) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
    // Set directly, with no touch or world step, so only the drawing of the pressed state is
    // tested.
    button->set_pressed(true);
    auto down = shoot("button_down");
    // The first picture worked, so a missing second one is a real failure and not a reason to
    // skip.
    ASSERT_TRUE(down);
    // The image is pure white, so red reads close to 1 when up, and any darkening comes from the
    // pressed tint.
    EXPECT_GT(up->at(200, 150).r, 0.95f);
    EXPECT_LT(down->at(200, 150).r, 0.85f);
}

// A creature's bar is a marker over the world: it lies under the HUD's panels and buttons, from
// whichever canvas, and is moved out of the corners the HUD keeps clear, where the counters' backs
// are see-through. Two bars: one over a see-through counter, one under an opaque button.
TEST_F(UiScreenshotTest, MarkersOverTheWorldNeverShowOverTheHud) {
    const vec4 bar_color{0.95f, 0.1f, 0.85f, 1.0f};
    Object* counter = add_box(*canvas_object, "Counter", {1000.0f, 20.0f}, {260.0f, 100.0f});
    counter->add_component<Image>()->color = {0.1f, 0.08f, 0.06f, 0.55f};
    Object* button = add_box(*canvas_object, "Button", {400.0f, 500.0f}, {200.0f, 120.0f});
    button->add_component<Image>()->color = {0.96f, 0.88f, 0.7f, 1.0f};
    button->add_component<Button>();

    const Camera* camera = Camera::active(world);
    ASSERT_NE(camera, nullptr);
    // A world point that lands on screen point `at` (reference pixels) ten metres ahead.
    auto point_at = [&](vec2 at) {
        const float t = std::tan(glm::radians(camera->field_of_view) * 0.5f);
        vec3 p{(at.x / 640.0f - 1.0f) * 10.0f * t * (16.0f / 9.0f), (1.0f - at.y / 360.0f) * 10.0f * t, 10.0f};
        const bool lands_left = camera->world_to_viewport(p, 16.0f / 9.0f).x * 1280.0f < 640.0f;
        if (lands_left != (at.x < 640.0f)) p.x = -p.x;
        return p;
    };
    for (vec2 at : {vec2{1130.0f, 70.0f}, vec2{500.0f, 560.0f}}) {
        Object* creature = world.create_object("Creature");
        creature->transform().set_position(point_at(at));
        // Its own canvas, after the HUD's: drawing order alone would put it on top.
        Object* bars = world.create_object("Health Canvas");
        bars->add_component<Canvas>();
        Object* bar = add_box(*bars, "Bar", {0.0f, 0.0f}, {96.0f, 15.0f});
        bar->add_component<Image>()->color = bar_color;
        auto* marker = bar->add_component<WaypointMarker>();
        marker->target.reset(creature);
        marker->world_offset = vec3(0.0f);
        marker->edge_arrow = false;
        marker->arrow_size = 100.0f;
        marker->keep_clear = {vec4(1000.0f, 20.0f, 260.0f, 100.0f)};
    }
    auto image = shoot("markers_under_hud");
    if (!image) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
    int over_hud = 0, shown = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const bool bar = glm::length(vec3(image->at(x, y)) - vec3(bar_color)) < 0.25f;
            if (!bar) continue;
            const bool on_counter = x >= 1000 && x < 1260 && y >= 20 && y < 120;
            const bool on_button = x >= 400 && x < 600 && y >= 500 && y < 620;
            ++(on_counter || on_button ? over_hud : shown);
        }
    EXPECT_EQ(over_hud, 0);
    EXPECT_GT(shown, 96 * 15 / 2) << "the bar moved out of the counter's corner still shows";
}

}  // namespace
