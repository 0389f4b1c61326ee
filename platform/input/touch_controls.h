#pragma once
// The on-screen controls of a phone: a stick at the bottom left moves the squirrel, a drag anywhere
// on the right half turns the camera, a round run button holds LeftShift. Touches arrive in
// reference pixels (1280 × 720, origin top left); each finger keeps the role it took when it went
// down, so a thumb that slides off the stick still steers.

#include "platform/core/math.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace ho {

class Input;
struct TouchEvent;

struct TouchLayout {
    vec2 stick_center{180.0f, 540.0f};
    // A full push of the stick, in reference pixels from its centre.
    float stick_radius = 110.0f;
    // How far from the centre a finger may land and still take the stick.
    float stick_reach = 230.0f;
    vec2 run_center{1130.0f, 420.0f};
    float run_radius = 70.0f;
    // The camera drag area: everything right of this line that is not a button.
    float drag_left = 640.0f;
    // Axis units of "Mouse X"/"Mouse Y" per reference pixel dragged in one frame.
    float drag_scale = 0.12f;
};

class TouchControls {
public:
    explicit TouchControls(TouchLayout layout = {}) : layout_(layout) {}

    // Turns this frame's touches into the touch source's axes and keys.
    void process(const std::vector<TouchEvent>& touches, Input& input);

    // A finger that lands on something of the UI (a button, a slider) belongs to the UI, not to
    // the stick or the camera drag.
    void set_ui_claim(std::function<bool(const vec2&)> claims) { ui_claims_ = std::move(claims); }

    const TouchLayout& layout() const { return layout_; }
    // Where the stick's knob is drawn: its centre plus the current push.
    vec2 stick_knob() const { return layout_.stick_center + stick_ * layout_.stick_radius * vec2(1.0f, -1.0f); }
    bool running() const { return run_fingers_ > 0; }
    // A finger holds the stick.
    bool stick_held() const {
        return std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.role == Role::stick; });
    }

private:
    enum class Role { stick, drag, run, none };
    struct Finger {
        int id;
        Role role;
        vec2 last;
    };

    Role role_for(const vec2& at) const;
    Finger* find(int id);
    void steer(const vec2& at);

    std::function<bool(const vec2&)> ui_claims_;
    TouchLayout layout_;
    std::vector<Finger> fingers_;
    vec2 stick_{0.0f};  // x right, y up, length at most 1
    int run_fingers_ = 0;
};

}  // namespace ho
