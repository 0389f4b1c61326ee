/*
 * Turns SDL events into reports for the input layer. handle takes one event at a time, updates the
 * state kept here (mouse travel, sticks, pad, fingers) and writes the result into the
 * keyboard_mouse or gamepad slot, or pushes a touch in reference pixels. State is kept because SDL
 * tells of changes one by one, while an axis or a shared key may depend on several of them.
 * begin_frame belongs before a frame's events and release wherever a source falls silent; window
 * size has to be set for touches to land correctly.
 */
#include "platform/input/sdl_input.h"

#include <algorithm>
#include <cmath>

namespace ho {
namespace {

// Rescales what lies beyond the dead zone to the full range, so the value climbs from 0 at its
// edge instead of jumping. The clamp is for the lowest raw value: -32768 / 32767 is a little under
// -1.
float stick_value(Sint16 raw) {
    float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    float magnitude = std::abs(v);
    if (magnitude <= SdlInput::stick_dead_zone) return 0.0f;
    return std::copysign((magnitude - SdlInput::stick_dead_zone) / (1.0f - SdlInput::stick_dead_zone), v);
}

}  // namespace

// Letters and digits are mapped by their distance from the first of the run, which needs both
// enumerations to keep them in the same order: SDL_SCANCODE_D is 3 past A, and so is KeyCode::D.
// Scancodes name the key's place on the keyboard, not the letter printed on it.
std::optional<KeyCode> key_code_for(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    // SDL numbers the digit row 1..9 then 0.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s == SDL_SCANCODE_0) return KeyCode::Alpha0;
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (s - SDL_SCANCODE_KP_1));
    switch (s) {
    case SDL_SCANCODE_KP_0: return KeyCode::Keypad0;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_RETURN: return KeyCode::Return;
    case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
    default: return std::nullopt;
    }
}

void SdlInput::set_window_size(int width, int height) {
    // At least one pixel each way, so the scale that touches are divided by stays above zero.
    window_size_ = vec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    fit_ = CanvasFit::for_window(window_size_.x, window_size_.y);
}

// Mouse axes hold one frame's travel. Without this reset the last movement would stay reported and
// the view would go on turning with the mouse at rest. Called after the frame's events, it would
// wipe their travel before the input layer took it in.
void SdlInput::begin_frame(Input& input) {
    mouse_travel_ = vec2(0.0f);
    input.set_axis(InputSource::keyboard_mouse, "Mouse X", 0.0f);
    input.set_axis(InputSource::keyboard_mouse, "Mouse Y", 0.0f);
}

void SdlInput::report_gamepad(Input& input) {
    // The pad, when pressed, wins over a stick resting in its dead zone or pushed less than fully.
    auto with_pad = [](float stick, bool positive, bool negative) {
        float pad = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
        // With the stick at 0.6 and the pad pressed the other way, the result is -1. Both pad
        // directions together cancel to 0 and leave the stick's 0.6.
        return std::abs(pad) > std::abs(stick) ? pad : stick;
    };
    // SDL's stick Y grows downward; the game's axes grow forward and up.
    input.set_axis(InputSource::gamepad, "Vertical", with_pad(-left_stick_.y, pad_up_, pad_down_));
    input.set_axis(InputSource::gamepad, "Horizontal", with_pad(left_stick_.x, pad_right_, pad_left_));
    // A stick pushed fully counts as stick_look_pixels of mouse travel each frame. Its report is
    // not reset in begin_frame, so a stick held still, which sends no further events, keeps
    // turning the view.
    const float look = stick_look_pixels * mouse_axis_per_pixel;
    input.set_axis(InputSource::gamepad, "Mouse X", right_stick_.x * look);
    input.set_axis(InputSource::gamepad, "Mouse Y", -right_stick_.y * look);
}

void SdlInput::touch_at(Input& input, vec2 window_point, TouchPhase phase, int finger) {
    // In a 1920 × 1200 window the scale is 1.5 and the offset (0, 60), so (960, 600) becomes (640,
    // 360). A point in the bars outside the canvas is passed on too, with coordinates beyond its
    // edges.
    vec2 p = fit_.to_reference(window_point);
    input.push_touch(TouchEvent{p.x, p.y, phase, finger});
}

// SDL's finger ids are the system's, of any size; the touch layer tells fingers apart by small numbers.
int SdlInput::finger_number(SDL_FingerID id, TouchPhase phase) {
    // The number is the slot's place plus one, and a known finger keeps its slot until it lifts.
    // Ids 900 and 77 get 1 and 2; once 900 lifts, the next new finger gets 1 while 77 stays 2.
    auto slot = std::find(fingers_.begin(), fingers_.end(), std::optional<SDL_FingerID>(id));
    if (slot == fingers_.end()) {
        slot = std::find(fingers_.begin(), fingers_.end(), std::nullopt);
        // Continues with the iterator insert returns, as growing the list can invalidate the old
        // one.
        if (slot == fingers_.end()) slot = fingers_.insert(fingers_.end(), std::nullopt);
        *slot = id;
    }
    const int number = static_cast<int>(slot - fingers_.begin()) + 1;
    // Freed after the number is worked out, so the up event still carries the finger's own number.
    if (phase == TouchPhase::up) slot->reset();
    return number;
}

bool SdlInput::handle(const SDL_Event& event, Input& input) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The key is already reported as held; a repeat adds nothing but still counts as handled.
        if (event.key.repeat) return true;
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Scancode s = event.key.keysym.scancode;
        // The movement keys move the squirrel through the layer, as a script's held keys do.
        if (auto key = key_code_for(s)) input.set_key(InputSource::keyboard_mouse, *key, down);
        return true;
    }
    case SDL_MOUSEMOTION:
        // A finger also moves SDL's mouse; the touch already says so.
        if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
        // Summed because set_axis overwrites: moves of 3 and 4 pixels within a frame must report
        // 7, not 4.
        mouse_travel_ += vec2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
        mouse_position_ = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
        input.set_axis(InputSource::keyboard_mouse, "Mouse X", mouse_travel_.x * mouse_axis_per_pixel);
        input.set_axis(InputSource::keyboard_mouse, "Mouse Y", -mouse_travel_.y * mouse_axis_per_pixel);
        if (mouse_as_touch_ && mouse_touching_)
            touch_at(input, mouse_position_, TouchPhase::move);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) return false;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        mouse_position_ = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
        if (event.button.button == SDL_BUTTON_LEFT) {
            input.set_key(InputSource::keyboard_mouse, KeyCode::Mouse0, down);
            // Acts on a change alone, so downs and ups stay paired: when release has already
            // lifted the finger, the button's later release sends no second up.
            if (mouse_as_touch_ && down != mouse_touching_) {
                mouse_touching_ = down;
                touch_at(input, mouse_position_, down ? TouchPhase::down : TouchPhase::up);
            }
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            input.set_key(InputSource::keyboard_mouse, KeyCode::Mouse1, down);
        }
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const float v = stick_value(event.caxis.value);
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: left_stick_.x = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: left_stick_.y = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: right_stick_.x = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: right_stick_.y = v; break;
        // Other axes, such as the triggers, are taken as handled and change nothing.
        default: return true;
        }
        report_gamepad(input);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: input.set_key(InputSource::gamepad, KeyCode::Space, down); break;
        case SDL_CONTROLLER_BUTTON_B:
            button_b_ = down;
            // B and the left shoulder share LeftShift, so it stays held until both are up.
            input.set_key(InputSource::gamepad, KeyCode::LeftShift, button_b_ || button_shoulder_);
            input.set_key(InputSource::gamepad, KeyCode::PadB, down);
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            button_shoulder_ = down;
            input.set_key(InputSource::gamepad, KeyCode::LeftShift, button_b_ || button_shoulder_);
            break;
        case SDL_CONTROLLER_BUTTON_START:
        case SDL_CONTROLLER_BUTTON_BACK: input.set_key(InputSource::gamepad, KeyCode::Escape, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            pad_up_ = down;
            input.set_key(InputSource::gamepad, KeyCode::UpArrow, down);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            pad_down_ = down;
            input.set_key(InputSource::gamepad, KeyCode::DownArrow, down);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            pad_left_ = down;
            input.set_key(InputSource::gamepad, KeyCode::LeftArrow, down);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            pad_right_ = down;
            input.set_key(InputSource::gamepad, KeyCode::RightArrow, down);
            break;
        default: return true;
        }
        // The pad's directions also feed the axes, which have to be worked out again with the
        // sticks.
        report_gamepad(input);
        return true;
    }
    // A controller that is gone sends no more releases, so a held key or tilted stick would
    // otherwise stay reported.
    case SDL_CONTROLLERDEVICEREMOVED: release(input, InputSource::gamepad); return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions come as fractions of the window.
        const vec2 at{event.tfinger.x * window_size_.x, event.tfinger.y * window_size_.y};
        const TouchPhase phase = event.type == SDL_FINGERDOWN   ? TouchPhase::down
                                 : event.type == SDL_FINGERUP ? TouchPhase::up
                                                              : TouchPhase::move;
        touch_at(input, at, phase, finger_number(event.tfinger.fingerId, phase));
        return true;
    }
    default: return false;
    }
}

// Clearing the layer's reports is not enough, since later events build on the state kept here:
// with button_b_ left true, letting go of the shoulder would report LeftShift as held again.
void SdlInput::release(Input& input, InputSource source) {
    input.release_all(source);
    if (source == InputSource::keyboard_mouse) {
        mouse_travel_ = vec2(0.0f);
        // A finger the mouse stood in for is lifted, so no button is left half pressed.
        if (mouse_touching_) {
            // The up goes out at the last known mouse position, as no event brings a new one.
            mouse_touching_ = false;
            touch_at(input, mouse_position_, TouchPhase::up);
        }
    } else if (source == InputSource::gamepad) {
        left_stick_ = right_stick_ = vec2(0.0f);
        pad_up_ = pad_down_ = pad_left_ = pad_right_ = false;
        button_b_ = button_shoulder_ = false;
    }
}

}  // namespace ho
