// Play's controls read as let go while play is shut, the screens' own reads are untouched, and a
// key already held when play opens counts as pressed in that frame.

#include "platform/core/world.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayControls, ShutPlayReadsAsLetGoAndAHeldKeyCountsWhenItOpens) {
    ho::World world;
    auto& input = world.service<ho::Input>();
    input.set_play_enabled(false);
    input.set_key(ho::InputSource::keyboard_mouse, ho::KeyCode::W, true);
    input.set_key(ho::InputSource::keyboard_mouse, ho::KeyCode::Space, true);
    input.set_axis(ho::InputSource::gamepad, "Mouse X", 0.7f);
    world.step(1.0 / 60.0);
    EXPECT_EQ(input.play_axis("Vertical"), 0.0f);
    EXPECT_EQ(input.play_axis("Mouse X"), 0.0f);
    EXPECT_FALSE(input.play_key(ho::KeyCode::Space));
    EXPECT_FALSE(input.play_key_down(ho::KeyCode::Space));
    EXPECT_EQ(input.axis("Vertical"), 1.0f) << "the screens read what is held";
    EXPECT_TRUE(input.key_down(ho::KeyCode::Space));

    world.step(1.0 / 60.0);
    input.set_play_enabled(true);  // PLAY pressed in this frame
    EXPECT_EQ(input.play_axis("Vertical"), 1.0f);
    EXPECT_TRUE(input.play_key_down(ho::KeyCode::Space)) << "held through the panel, pressed as play starts";
    world.step(1.0 / 60.0);
    EXPECT_FALSE(input.play_key_down(ho::KeyCode::Space)) << "once";
    EXPECT_TRUE(input.play_key(ho::KeyCode::Space));
}

}  // namespace
