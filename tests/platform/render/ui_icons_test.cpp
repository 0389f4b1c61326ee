// The HUD's icons, drawn from shapes: each one named draws inside its rectangle, at its size, in its
// colour; an Image whose sprite is not an icon is drawn as its plain rectangle.

#include "platform/render/ui_icons.h"
#include "platform/ui/image.h"

#include <gtest/gtest.h>

namespace {

using namespace ho;

TEST(UiIcons, EachDrawsInsideItsSquareAndOthersFallBackToTheRectangle) {
    const Rect rect{100.0f, 50.0f, 80.0f, 40.0f};  // wider than tall: the icon is 40 square, centred
    const vec4 color{0.2f, 0.1f, 0.05f, 1.0f};
    for (const char* name : {"coin", "nut", "nut_plus", "pick_up", "drop", "eat", "drink", "bite", "partner", "home",
                             "let_go", "stop", "pause"}) {
        SCOPED_TRACE(name);
        UiCanvas canvas(CanvasFit::for_window(1280.0f, 720.0f));
        ASSERT_TRUE(draw_icon(canvas, name, rect, color));
        ASSERT_FALSE(canvas.vertices().empty());
        vec2 low{1e9f}, high{-1e9f};
        for (const auto& v : canvas.vertices()) {
            low = glm::min(low, v.position);
            high = glm::max(high, v.position);
            EXPECT_EQ(v.color.a, 1.0f);
        }
        EXPECT_GE(low.x, 120.0f - 0.5f);
        EXPECT_LE(high.x, 160.0f + 0.5f);
        EXPECT_GE(low.y, 50.0f - 0.5f);
        EXPECT_LE(high.y, 90.0f + 0.5f);
        EXPECT_GT(high.x - low.x, 20.0f) << "fills most of its square";
    }

    UiCanvas canvas(CanvasFit::for_window(1280.0f, 720.0f));
    EXPECT_FALSE(draw_icon(canvas, "teapot", rect, color));
    EXPECT_TRUE(canvas.vertices().empty());
    World world;
    Image* image = world.create_object("Plain")->add_component<Image>();
    image->sprite = "teapot";
    draw_image(canvas, *image, rect, color);
    EXPECT_EQ(canvas.vertices().size(), 6u) << "one rectangle, as without a sprite";
}

}  // namespace
