// The on-screen controls report through the same axes and keys as the keyboard and the gamepad.

#include "platform/core/world.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>

namespace {

using ho::TouchPhase;

class TouchControlsTest : public ::testing::Test {
protected:
    // Touches take effect at the next frame(), so a test pushes them first, then calls frame(),
    // then reads.
    void touch(float x, float y, TouchPhase phase, int finger = 0) { input.push_touch({x, y, phase, finger}); }
    void frame() { input.begin_frame(); }

    // Declared before input, which is bound to a service of this world: members are initialised in
    // the order they are declared.
    ho::World world;
    ho::Input& input = world.service<ho::Input>();
    const ho::TouchLayout layout{};
};

TEST_F(TouchControlsTest, TheStickGivesTheMoveAxes) {
    struct Case {
        const char* name;
        ho::vec2 offset;  // from the stick's centre, reference pixels, y down
        float vertical;
        float horizontal;
    };
    const float r = layout.stick_radius;
    // Screen y grows downward while Vertical is positive forward, so half a radius down gives
    // -0.5. Two radii up is held to 1, not 2.
    const Case cases[] = {
        {"full forward", {0.0f, -r}, 1.0f, 0.0f},
        {"half back", {0.0f, 0.5f * r}, -0.5f, 0.0f},
        {"full right", {r, 0.0f}, 0.0f, 1.0f},
        {"beyond the rim is a full push", {0.0f, -2.0f * r}, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // The finger lands already off centre, and the push is measured from the stick's centre,
        // not from where the finger came down; the last row even lands beyond the rim.
        const ho::vec2 at = layout.stick_center + c.offset;
        touch(at.x, at.y, TouchPhase::down);
        frame();
        EXPECT_NEAR(input.axis("Vertical"), c.vertical, 1e-4f) << c.name;
        EXPECT_NEAR(input.axis("Horizontal"), c.horizontal, 1e-4f) << c.name;
        touch(at.x, at.y, TouchPhase::up);
        frame();
        EXPECT_EQ(input.axis("Vertical"), 0.0f) << c.name << ": lifting the thumb lets go";
    }
}

// The finger belongs to the control it went down on, wherever it slides afterwards.
TEST_F(TouchControlsTest, AThumbThatSlidesOffTheStickStillSteers) {
    const ho::vec2 c = layout.stick_center;
    touch(c.x, c.y, TouchPhase::down);
    frame();
    touch(c.x + 400.0f, c.y, TouchPhase::move);  // far outside the stick's reach
    frame();
    EXPECT_NEAR(input.axis("Horizontal"), 1.0f, 1e-4f);
    EXPECT_EQ(input.axis("Mouse X"), 0.0f) << "the stick's finger never turns the camera";
}

TEST_F(TouchControlsTest, ADragOnTheRightTurnsTheCameraOnlyWhileItMoves) {
    touch(900.0f, 300.0f, TouchPhase::down, 1);
    frame();
    touch(950.0f, 280.0f, TouchPhase::move, 1);
    frame();
    EXPECT_NEAR(input.axis("Mouse X"), 50.0f * layout.drag_scale, 1e-4f);
    // From 300 to 280 is 20 pixels up the screen, and up is positive for Mouse Y though y grows
    // downward.
    EXPECT_NEAR(input.axis("Mouse Y"), 20.0f * layout.drag_scale, 1e-4f);
    // No touch is pushed: the finger is still down but has not moved, so the turn must fall to
    // zero rather than repeat.
    frame();
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);
}

TEST_F(TouchControlsTest, TwoFingersSteerAndRunAtOnce) {
    const ho::vec2 stick = layout.stick_center + ho::vec2(0.0f, -layout.stick_radius);
    touch(stick.x, stick.y, TouchPhase::down, 0);
    touch(layout.run_center.x, layout.run_center.y, TouchPhase::down, 1);
    frame();
    EXPECT_NEAR(input.axis("Vertical"), 1.0f, 1e-4f);
    EXPECT_TRUE(input.key(ho::KeyCode::LeftShift));
    EXPECT_TRUE(input.key_down(ho::KeyCode::LeftShift));
    touch(layout.run_center.x, layout.run_center.y, TouchPhase::up, 1);
    frame();
    EXPECT_FALSE(input.key(ho::KeyCode::LeftShift));
    EXPECT_NEAR(input.axis("Vertical"), 1.0f, 1e-4f) << "the other finger still holds the stick";
}

TEST_F(TouchControlsTest, EverySourceFeedsTheSameControls) {
    struct Case {
        ho::InputSource source;
        const char* name;
    };
    const Case cases[] = {{ho::InputSource::script, "script"},
                          {ho::InputSource::keyboard_mouse, "keyboard"},
                          {ho::InputSource::gamepad, "gamepad"},
                          {ho::InputSource::touch, "touch"}};
    for (const auto& c : cases) {
        input.set_axis(c.source, "Vertical", 0.75f);
        input.set_key(c.source, ho::KeyCode::Space, true);
        // The touch source is rewritten by the on-screen controls every frame; push through them.
        if (c.source == ho::InputSource::touch) {
            const ho::vec2 at = layout.stick_center + ho::vec2(0.0f, -0.75f * layout.stick_radius);
            touch(at.x, at.y, TouchPhase::down, 5);
        }
        frame();
        EXPECT_NEAR(input.axis("Vertical"), 0.75f, 1e-4f) << c.name;
        // The finger is on the stick alone, so nothing on the screen presses Space for the touch
        // source.
        if (c.source != ho::InputSource::touch) {
            EXPECT_TRUE(input.key(ho::KeyCode::Space)) << c.name;
        }
        input.release_all(c.source);
        // The lift is matched by finger number, so its place does not matter. Without it the
        // finger would still hold the stick, and the axis would not return to zero.
        if (c.source == ho::InputSource::touch) touch(0, 0, TouchPhase::up, 5);
        frame();
        EXPECT_EQ(input.axis("Vertical"), 0.0f) << c.name;
    }
}

}  // namespace
