// The on-screen stick as the HUD draws it: the base where the stick sits, the knob under the thumb.

#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/render/ui_layer.h"
#include "platform/ui/touch_stick.h"

#include <gtest/gtest.h>

namespace {

using ho::vec2;

// The middle of what was drawn in `color`: the base's or the knob's disc.
vec2 centre_of(const ho::UiCanvas& canvas, const ho::vec4& color) {
    vec2 low{1e9f}, high{-1e9f};
    for (const auto& v : canvas.vertices()) {
        if (v.color != color) continue;
        low = glm::min(low, v.position);
        high = glm::max(high, v.position);
    }
    return (low + high) * 0.5f;
}

TEST(TouchStickDrawing, TheKnobFollowsTheThumbOverTheBase) {
    ho::World world;
    auto& input = world.service<ho::Input>();
    ho::TouchControls& controls = input.touch_controls();
    const ho::TouchLayout& layout = controls.layout();
    ho::TouchStick stick;
    stick.base_color = {1.0f, 1.0f, 1.0f, 0.2f};
    stick.knob_color = {1.0f, 1.0f, 1.0f, 0.5f};
    stick.held_boost = 1.0f;

    struct Case {
        const char* name;
        vec2 thumb;  // from the stick's centre, reference pixels; (0, 0) with no thumb
        vec2 knob;   // where the knob's centre is drawn, from the stick's centre
    };
    const float r = layout.stick_radius;
    const Case cases[] = {
        {"no thumb", {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"half right", {0.5f * r, 0.0f}, {0.5f * r, 0.0f}},
        {"up, past the rim", {0.0f, -3.0f * r}, {0.0f, -r}},
    };
    int finger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool touched = glm::length(c.thumb) > 0.0f;
        if (touched) {
            input.push_touch({layout.stick_center.x + 1.0f, layout.stick_center.y, ho::TouchPhase::down, ++finger});
            input.push_touch({layout.stick_center.x + c.thumb.x, layout.stick_center.y + c.thumb.y, ho::TouchPhase::move,
                              finger});
        }
        world.step(1.0 / 60.0);
        EXPECT_EQ(controls.stick_held(), touched);
        ho::UiCanvas canvas(ho::CanvasFit::for_window(1280.0f, 720.0f));
        stick.draw(canvas, controls);
        const vec2 base = centre_of(canvas, stick.base_color), knob = centre_of(canvas, stick.knob_color);
        EXPECT_NEAR(glm::distance(base, layout.stick_center), 0.0f, 1.0f);
        EXPECT_NEAR(glm::distance(knob, layout.stick_center + c.knob), 0.0f, 1.0f) << knob.x << ", " << knob.y;
        if (touched) input.push_touch({0.0f, 0.0f, ho::TouchPhase::up, finger});
        world.step(1.0 / 60.0);
    }
}

}  // namespace
