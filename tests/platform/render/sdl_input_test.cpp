// SDL events as the touch-controls layer sees them: made-up keyboard, mouse, controller and finger
// events must come out as the same axes and key codes the game reads, whatever device sent them.

#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/render/sdl_events.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using namespace ho;
using namespace test::sdl_events;

namespace {

// Expected axis values. They default to zero, so an empty {} in a case says that no axis may move.
struct Axes {
    float vertical = 0.0f, horizontal = 0.0f, mouse_x = 0.0f, mouse_y = 0.0f;
};

// One row of the table: the events are sent in order within a single frame, then the axes and keys
// are compared. held is the complete set, so a key missing from it must read as not held.
struct MappingCase {
    const char* name;
    std::vector<SDL_Event> events;
    Axes axes;
    std::set<KeyCode> held;
};

// The largest value a 16-bit axis can hold. Pushed the other way a case uses -full, which has the
// same size, so both directions are expected to reach a whole 1.
constexpr int full = 32767;

// The axes in each row are in the order vertical, horizontal, mouse x, mouse y. A stick moves axes
// without holding a key code, while the pad's direction buttons do both.
std::vector<MappingCase> mapping_cases() {
    using K = KeyCode;
    // Where the less obvious numbers come from: mouse travel counts 0.1 a pixel with y turned
    // over, so 10 + 5 across gives 1.5 and -5 gives 0.5. A stick has a dead zone of 0.2 and the
    // rest is stretched over 0 to 1: 3000 / 32767 is about 0.09 and reads as nothing, while -16384
    // / 32767 is about -0.5 and reads as -(0.5 - 0.2) / 0.8 = -0.375.
    return {
        {"W", {key(SDL_SCANCODE_W, true)}, {1, 0, 0, 0}, {K::W}},
        {"S", {key(SDL_SCANCODE_S, true)}, {-1, 0, 0, 0}, {K::S}},
        {"A", {key(SDL_SCANCODE_A, true)}, {0, -1, 0, 0}, {K::A}},
        {"D", {key(SDL_SCANCODE_D, true)}, {0, 1, 0, 0}, {K::D}},
        {"up arrow", {key(SDL_SCANCODE_UP, true)}, {1, 0, 0, 0}, {K::UpArrow}},
        {"down arrow", {key(SDL_SCANCODE_DOWN, true)}, {-1, 0, 0, 0}, {K::DownArrow}},
        {"left arrow", {key(SDL_SCANCODE_LEFT, true)}, {0, -1, 0, 0}, {K::LeftArrow}},
        {"right arrow", {key(SDL_SCANCODE_RIGHT, true)}, {0, 1, 0, 0}, {K::RightArrow}},
        {"W and up, W let go", {key(SDL_SCANCODE_W, true), key(SDL_SCANCODE_UP, true), key(SDL_SCANCODE_W, false)},
         {1, 0, 0, 0}, {K::UpArrow}},
        {"W and S cancel", {key(SDL_SCANCODE_W, true), key(SDL_SCANCODE_S, true)}, {0, 0, 0, 0}, {K::W, K::S}},
        {"D and up", {key(SDL_SCANCODE_D, true), key(SDL_SCANCODE_UP, true)}, {1, 1, 0, 0}, {K::D, K::UpArrow}},
        {"let go", {key(SDL_SCANCODE_A, true), key(SDL_SCANCODE_A, false)}, {0, 0, 0, 0}, {}},
        {"a repeat after the release holds nothing", {key(SDL_SCANCODE_W, true), key(SDL_SCANCODE_W, false), key(SDL_SCANCODE_W, true, true)},
         {0, 0, 0, 0}, {}},
        {"left shift", {key(SDL_SCANCODE_LSHIFT, true)}, {}, {K::LeftShift}},
        {"space", {key(SDL_SCANCODE_SPACE, true)}, {}, {K::Space}},
        {"tab", {key(SDL_SCANCODE_TAB, true)}, {}, {K::Tab}},
        {"escape", {key(SDL_SCANCODE_ESCAPE, true)}, {}, {K::Escape}},
        {"return", {key(SDL_SCANCODE_RETURN, true)}, {}, {K::Return}},
        {"digit 1", {key(SDL_SCANCODE_1, true)}, {}, {K::Alpha1}},
        {"digit 9", {key(SDL_SCANCODE_9, true)}, {}, {K::Alpha9}},
        {"digit 0", {key(SDL_SCANCODE_0, true)}, {}, {K::Alpha0}},
        {"keypad 5", {key(SDL_SCANCODE_KP_5, true)}, {}, {K::Keypad5}},
        {"keypad 0", {key(SDL_SCANCODE_KP_0, true)}, {}, {K::Keypad0}},
        {"letter Q", {key(SDL_SCANCODE_Q, true)}, {}, {K::Q}},
        {"letter Z", {key(SDL_SCANCODE_Z, true)}, {}, {K::Z}},
        {"unmapped key", {key(SDL_SCANCODE_F5, true)}, {}, {}},
        {"mouse travel adds up, up is positive", {motion(10, -5), motion(5, 0)}, {0, 0, 1.5f, 0.5f}, {}},
        {"a finger's mouse copy moves nothing", {motion(40, 40, SDL_TOUCH_MOUSEID)}, {}, {}},
        {"left button", {mouse_button(SDL_BUTTON_LEFT, true)}, {}, {K::Mouse0}},
        {"right button", {mouse_button(SDL_BUTTON_RIGHT, true)}, {}, {K::Mouse1}},
        {"button let go", {mouse_button(SDL_BUTTON_LEFT, true), mouse_button(SDL_BUTTON_LEFT, false)}, {}, {}},
        {"left stick forward", {stick(SDL_CONTROLLER_AXIS_LEFTY, -full)}, {1, 0, 0, 0}, {}},
        {"left stick back", {stick(SDL_CONTROLLER_AXIS_LEFTY, full)}, {-1, 0, 0, 0}, {}},
        {"left stick right", {stick(SDL_CONTROLLER_AXIS_LEFTX, full)}, {0, 1, 0, 0}, {}},
        {"left stick resting in its dead zone", {stick(SDL_CONTROLLER_AXIS_LEFTX, 3000)}, {}, {}},
        {"left stick halfway", {stick(SDL_CONTROLLER_AXIS_LEFTX, -16384)}, {0, -(0.5f - 0.2f) / 0.8f, 0, 0}, {}},
        {"left stick back to the centre", {stick(SDL_CONTROLLER_AXIS_LEFTY, full), stick(SDL_CONTROLLER_AXIS_LEFTY, 0)}, {}, {}},
        {"right stick right looks right", {stick(SDL_CONTROLLER_AXIS_RIGHTX, full)}, {0, 0, 1, 0}, {}},
        {"right stick up looks up", {stick(SDL_CONTROLLER_AXIS_RIGHTY, -full)}, {0, 0, 0, 1}, {}},
        {"A jumps", {pad_button(SDL_CONTROLLER_BUTTON_A, true)}, {}, {K::Space}},
        {"B runs, and goes back on a menu", {pad_button(SDL_CONTROLLER_BUTTON_B, true)}, {}, {K::LeftShift, K::PadB}},
        {"left shoulder runs", {pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)}, {}, {K::LeftShift}},
        {"B and shoulder, B let go, still runs",
         {pad_button(SDL_CONTROLLER_BUTTON_B, true), pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true),
          pad_button(SDL_CONTROLLER_BUTTON_B, false)},
         {},
         {K::LeftShift}},
        {"start", {pad_button(SDL_CONTROLLER_BUTTON_START, true)}, {}, {K::Escape}},
        {"back", {pad_button(SDL_CONTROLLER_BUTTON_BACK, true)}, {}, {K::Escape}},
        {"pad up", {pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true)}, {1, 0, 0, 0}, {K::UpArrow}},
        {"pad left over a resting stick", {stick(SDL_CONTROLLER_AXIS_LEFTX, 2000), pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)},
         {0, -1, 0, 0}, {K::LeftArrow}},
        {"unplugged controller lets go",
         {stick(SDL_CONTROLLER_AXIS_LEFTY, -full), pad_button(SDL_CONTROLLER_BUTTON_A, true), controller_removed()},
         {},
         {}},
        {"keyboard and controller together", {key(SDL_SCANCODE_D, true), stick(SDL_CONTROLLER_AXIS_LEFTY, -full)},
         {1, 1, 0, 0}, {K::D}},
    };
}

// Runs every row through the same path: SdlInput takes the raw events and passes them to Input,
// and the results are read from Input alone.
TEST(SdlInputMapping, EventsBecomeTheGamesAxesAndKeys) {
    for (const MappingCase& c : mapping_cases()) {
        SCOPED_TRACE(c.name);
        // A new world, Input and SdlInput for each row, so that a key left down by one case cannot
        // show up in the next.
        World world;
        Input input(world);
        SdlInput sdl;
        sdl.begin_frame(input);
        for (const SDL_Event& e : c.events) sdl.handle(e, input);
        // The reads below come after this call, which starts the game's frame with the events
        // handled above. All of a row's events share that one frame, so a press and release
        // together must end as not held.
        input.begin_frame();
        // Stick values are 16-bit, so a half push is only nearly a half.
        EXPECT_NEAR(input.axis("Vertical"), c.axes.vertical, 1e-4f);
        EXPECT_NEAR(input.axis("Horizontal"), c.axes.horizontal, 1e-4f);
        EXPECT_NEAR(input.axis("Mouse X"), c.axes.mouse_x, 1e-4f);
        EXPECT_NEAR(input.axis("Mouse Y"), c.axes.mouse_y, 1e-4f);
        // Goes through the key codes from 1 up, not just the expected ones, so a key that is held
        // by mistake fails the row too. Code 0 is left out.
        for (int k = 1; k < key_code_count; ++k) {
            const auto code = static_cast<KeyCode>(k);
            EXPECT_EQ(input.key(code), c.held.count(code) == 1) << key_code_name(code);
        }
    }
}

// Checks the table by arithmetic on both enums, which works because SDL and KeyCode each number
// the letters from A to Z without gaps.
TEST(SdlInputMapping, EveryLetterAndDigitHasItsKeyCode) {
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(key_code_for(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i)), static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i));
    for (int d = 0; d <= 9; ++d) {
        // SDL puts 0 after 9, not before 1, so zero needs its own case: 3 becomes SDL_SCANCODE_1 +
        // 2, but 0 would land on the scancode before SDL_SCANCODE_1. The keypad is ordered the
        // same way.
        SDL_Scancode row = d == 0 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + d - 1);
        SDL_Scancode pad = d == 0 ? SDL_SCANCODE_KP_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + d - 1);
        // KeyCode counts its digits from 0, so here the digit itself is the offset.
        EXPECT_EQ(key_code_for(row), static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + d)) << d;
        EXPECT_EQ(key_code_for(pad), static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + d)) << d;
    }
}

// Travel is an amount for one frame and a held key is a state; two frames in a row show that the
// first is dropped and the second kept.
TEST(SdlInputMapping, MouseTravelIsPerFrameWhileKeysStayHeld) {
    World world;
    Input input(world);
    SdlInput sdl;
    sdl.begin_frame(input);
    // 20 pixels at 0.1 each make the 2.0 expected below.
    sdl.handle(motion(20, 0), input);
    sdl.handle(key(SDL_SCANCODE_W, true), input);
    input.begin_frame();
    EXPECT_NEAR(input.axis("Mouse X"), 2.0f, 1e-5f);

    sdl.begin_frame(input);  // a frame with no events at all
    // W has had no key-up, so its axis and key must last through this empty frame.
    input.begin_frame();
    EXPECT_EQ(input.axis("Mouse X"), 0.0f) << "travel must not carry into a frame without motion";
    EXPECT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_TRUE(input.key(KeyCode::W));
}

// release stands for the keyboard being taken away, as when the window loses focus: key-ups may
// never come, so the held state has to be cleared without them.
TEST(SdlInputMapping, ReleasingTheKeyboardForgetsWhatWasHeld) {
    World world;
    Input input(world);
    SdlInput sdl;
    sdl.handle(key(SDL_SCANCODE_W, true), input);
    // Two keys push the same axis, so forgetting just one of them would still leave Vertical at 1.
    sdl.handle(key(SDL_SCANCODE_UP, true), input);
    sdl.release(input, InputSource::keyboard_mouse);
    input.begin_frame();
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    EXPECT_FALSE(input.key(KeyCode::W));
    // Held state was forgotten too: letting go of W later and pressing S moves back, not still.
    sdl.handle(key(SDL_SCANCODE_W, false), input);
    // Up never gets a key-up in this test. If it were still counted, it would cancel S and the
    // axis would read 0 instead of -1.
    sdl.handle(key(SDL_SCANCODE_S, true), input);
    input.begin_frame();
    EXPECT_EQ(input.axis("Vertical"), -1.0f);
}

struct TouchCase {
    const char* name;
    int window_width, window_height;
    vec2 finger;  // fractions of the window
    // In the 1280 by 720 reference canvas, whatever the window's size.
    vec2 expected;
};

// The canvas is scaled by the smaller of width / 1280 and height / 720 and centred in the window.
// At 2560 by 720 the scale is 1 and the left margin (2560 - 1280) / 2 = 640, so a finger at 0.25 *
// 2560 = 640 lands on canvas x 0. At 640 by 360 the scale is 0.5, so 0.25 * 640 = 160 becomes 320.
TEST(SdlInputTouch, FingersArriveInReferencePixelsThroughTheCanvasFit) {
    const TouchCase cases[] = {
        {"reference window, centre", 1280, 720, {0.5f, 0.5f}, {640.0f, 360.0f}},
        {"reference window, corner", 1280, 720, {1.0f, 0.0f}, {1280.0f, 0.0f}},
        {"half size", 640, 360, {0.25f, 0.75f}, {320.0f, 540.0f}},
        {"wide window: canvas centred", 2560, 720, {0.25f, 0.5f}, {0.0f, 360.0f}},
        {"tall window: canvas centred", 1280, 1440, {0.5f, 0.25f}, {640.0f, 0.0f}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Input input(world);
        SdlInput sdl;
        // Set before the first finger event, since the fractions can't be turned into canvas
        // pixels without the window's size.
        sdl.set_window_size(c.window_width, c.window_height);
        sdl.handle(finger(SDL_FINGERDOWN, c.finger.x, c.finger.y), input);
        // The finger doesn't really move, and all three events fall in one frame: they must still
        // arrive as three touches in order, not merged or dropped.
        sdl.handle(finger(SDL_FINGERMOTION, c.finger.x, c.finger.y), input);
        sdl.handle(finger(SDL_FINGERUP, c.finger.x, c.finger.y), input);
        input.begin_frame();
        // Stops the test here if the count is wrong, as the loop below indexes three touches.
        ASSERT_EQ(input.touches().size(), 3u);
        const TouchPhase phases[] = {TouchPhase::down, TouchPhase::move, TouchPhase::up};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(input.touches()[i].phase, phases[i]);
            EXPECT_NEAR(input.touches()[i].x, c.expected.x, 1e-3f);
            EXPECT_NEAR(input.touches()[i].y, c.expected.y, 1e-3f);
        }
    }
}

// A thumb on the stick and a finger dragging the camera at once: each keeps its own role, whatever
// ids the system gives them (a browser's start at 0, a phone's may be large), and a lifted finger's
// number is free for the next.
TEST(SdlInputTouch, FingersDownTogetherStayApart) {
    World world;
    Input input(world);
    SdlInput sdl;
    const TouchLayout layout{};
    // The layout is in reference pixels and SDL's fingers are in fractions, hence the division. No
    // window size is set in this test, so it counts on the fractions spanning the reference canvas
    // by default.
    const vec2 stick = layout.stick_center / vec2(1280.0f, 720.0f);
    // 1 << 40 doesn't fit in 32 bits: cut down to an int it would become 0, the thumb's own id,
    // and the two fingers would be mixed up.
    const SDL_FingerID thumb = 0, finger_id = 1ll << 40;
    sdl.handle(finger(SDL_FINGERDOWN, stick.x, stick.y, thumb), input);
    sdl.handle(finger(SDL_FINGERDOWN, 0.7f, 0.4f, finger_id), input);
    input.begin_frame();
    // y grows downwards, so minus 0.1 is 72 reference pixels up, which is forward on the stick.
    // The other finger goes 0.05 * 1280 = 64 pixels to the right.
    sdl.handle(finger(SDL_FINGERMOTION, stick.x, stick.y - 0.1f, thumb), input);
    sdl.handle(finger(SDL_FINGERMOTION, 0.75f, 0.4f, finger_id), input);
    input.begin_frame();
    EXPECT_GT(input.axis("Vertical"), 0.5f) << "the thumb pushes the stick forward";
    EXPECT_GT(input.axis("Mouse X"), 0.0f) << "the other finger turns the camera meanwhile";

    sdl.handle(finger(SDL_FINGERUP, stick.x, stick.y - 0.1f, thumb), input);
    // The camera finger is still down, so the number that comes free is the thumb's. Touch 0 is
    // the thumb's lift and touch 1 this new press.
    sdl.handle(finger(SDL_FINGERDOWN, 0.6f, 0.4f, 7), input);
    input.begin_frame();
    ASSERT_EQ(input.touches().size(), 2u);
    EXPECT_EQ(input.touches()[1].finger, input.touches()[0].finger) << "the lifted thumb's number is taken again";
    // Taking over the number must not take over the role: the new finger is down away from the
    // stick, so Vertical stays at rest.
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
}

TEST(SdlInputTouch, MouseStandsInForAFingerOnlyWhenAsked) {
    World world;
    Input input(world);
    SdlInput sdl;
    // Half the reference size, so window pixels double on the canvas: (100, 50) becomes (200,
    // 100), and x 110 becomes 220.
    sdl.set_window_size(640, 360);
    // One whole gesture in one frame, run with the option off and then on. The motion carries both
    // a travel of 10 and the position 110; the touch has to follow the position.
    const auto press_drag_release = [&] {
        sdl.handle(mouse_button(SDL_BUTTON_LEFT, true, 100, 50), input);
        sdl.handle(motion(10, 0, 0, 110, 50), input);
        sdl.handle(mouse_button(SDL_BUTTON_LEFT, false, 110, 50), input);
        input.begin_frame();
    };
    // Nothing has been switched on yet, so this also pins down that the mouse makes no touches by
    // default.
    press_drag_release();
    EXPECT_TRUE(input.touches().empty());

    sdl.set_mouse_as_touch(true);
    press_drag_release();
    ASSERT_EQ(input.touches().size(), 3u);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::down);
    EXPECT_NEAR(input.touches()[0].x, 200.0f, 1e-3f);
    EXPECT_NEAR(input.touches()[0].y, 100.0f, 1e-3f);
    EXPECT_EQ(input.touches()[1].phase, TouchPhase::move);
    EXPECT_NEAR(input.touches()[1].x, 220.0f, 1e-3f);
    EXPECT_EQ(input.touches()[2].phase, TouchPhase::up);

    // Focus lost with the button down: the finger is lifted, not left pressing a button forever.
    sdl.handle(mouse_button(SDL_BUTTON_LEFT, true, 100, 50), input);
    // No button-up event is sent, so the second touch expected below can come only from release.
    sdl.release(input, InputSource::keyboard_mouse);
    input.begin_frame();
    ASSERT_EQ(input.touches().size(), 2u);
    EXPECT_EQ(input.touches()[1].phase, TouchPhase::up);
}

}  // namespace
