#pragma once
// SDL's events as reports to the touch-controls layer. The keyboard and mouse report as
// InputSource::keyboard_mouse, game controllers as InputSource::gamepad, fingers as touches in
// reference pixels. The window feeds every event through here; tests feed made-up ones.
//
//   keyboard   W A S D and the arrows: "Vertical" / "Horizontal" (±1) and their own key codes;
//              Left Shift, Space, Tab, Escape, Return, digits (Alpha0..9), keypad (Keypad0..9), A..Z
//   mouse      motion: "Mouse X" / "Mouse Y" (per frame, up is positive); left and right buttons:
//              Mouse0 and Mouse1
//   controller left stick: "Vertical" / "Horizontal"; right stick: "Mouse X" / "Mouse Y";
//              A: Space; B and the left shoulder: LeftShift (B is PadB too, a menu's back);
//              Start and Back: Escape; the pad: arrow keys
//   fingers    Input::push_touch, through the reference canvas fit of the window

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/input/canvas_fit.h"

#include <SDL2/SDL.h>

#include <vector>

#include <optional>

namespace ho {

// The key code SDL's physical key reports as (keys by place, so WASD is WASD on every layout).
std::optional<KeyCode> key_code_for(SDL_Scancode scancode);

class SdlInput {
public:
    // "Mouse X" / "Mouse Y" per pixel of mouse travel in a frame.
    static constexpr float mouse_axis_per_pixel = 0.1f;
    // Stick travel ignored around the centre; past it the axis runs from 0 to ±1.
    static constexpr float stick_dead_zone = 0.2f;
    // The right stick pushed fully is worth this many pixels of mouse travel a frame.
    static constexpr float stick_look_pixels = 10.0f;

    // The window's size in window units, which touch and mouse positions are given in.
    void set_window_size(int width, int height);
    // On desktop the left mouse button can stand in for a finger, so the touch controls can be
    // clicked; off by default.
    void set_mouse_as_touch(bool on) { mouse_as_touch_ = on; }

    // Starts a frame's events: mouse travel counts from zero again.
    void begin_frame(Input& input);
    // True when the event was input and has been reported.
    bool handle(const SDL_Event& event, Input& input);
    // Lets go of everything a source holds (focus lost, controller unplugged).
    void release(Input& input, InputSource source);

private:
    void report_gamepad(Input& input);
    void touch_at(Input& input, vec2 window_point, TouchPhase phase, int finger = mouse_finger);
    // The touch layer's number for an SDL finger, kept from its down to its up.
    int finger_number(SDL_FingerID id, TouchPhase phase);

    // The mouse standing in for a finger is finger 0; SDL's fingers count from 1.
    static constexpr int mouse_finger = 0;
    std::vector<std::optional<SDL_FingerID>> fingers_;  // index + 1 is the finger's number; empty when free

    vec2 window_size_{CanvasFit::reference_width, CanvasFit::reference_height};
    CanvasFit fit_ = CanvasFit::for_window(window_size_.x, window_size_.y);
    bool mouse_as_touch_ = false;
    bool mouse_touching_ = false;
    vec2 mouse_position_{0.0f};

    vec2 mouse_travel_{0.0f};

    vec2 left_stick_{0.0f};
    vec2 right_stick_{0.0f};
    bool pad_up_ = false, pad_down_ = false, pad_left_ = false, pad_right_ = false;
    bool button_b_ = false, button_shoulder_ = false;
};

}  // namespace ho
