/*
 * Turns finger events into one frame's touch axes and run key. A down gives the finger a role in
 * fingers_, and its later events act by that role until the up erases it. stick_ and run_fingers_
 * last between calls while the drag total starts at zero, so process has to run every frame, even
 * without touches, or an old drag would keep turning the camera.
 */
#include "platform/input/touch_controls.h"

#include "platform/input/input.h"

#include <algorithm>

namespace ho {

// The order settles overlaps: in the default layout the run button at x 1130 lies inside the drag
// area from 640, so it has to be tested first.
TouchControls::Role TouchControls::role_for(const vec2& at) const {
    if (glm::length(at - layout_.run_center) <= layout_.run_radius) return Role::run;
    if (glm::length(at - layout_.stick_center) <= layout_.stick_reach) return Role::stick;
    if (at.x >= layout_.drag_left) return Role::drag;
    return Role::none;
}

TouchControls::Finger* TouchControls::find(int id) {
    for (auto& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void TouchControls::steer(const vec2& at) {
    // Screen y grows downward; the stick's "up" is forward.
    vec2 push = (at - layout_.stick_center) / layout_.stick_radius;
    push.y = -push.y;
    // Only a push beyond the circle is shortened, keeping its direction: 55 pixels right of centre
    // gives 0.5, while 220 gives 2 and is cut to 1.
    float length = glm::length(push);
    stick_ = length > 1.0f ? push / length : push;
}

void TouchControls::process(const std::vector<TouchEvent>& touches, Input& input) {
    vec2 drag{0.0f};
    for (const TouchEvent& touch : touches) {
        const vec2 at{touch.x, touch.y};
        Finger* finger = find(touch.finger);
        if (touch.phase == TouchPhase::down) {
            if (finger) continue;  // a repeated down for a finger already down changes nothing
            // A finger claimed by the UI is still stored, with no role, so sliding off a button
            // does not take hold of a control.
            const Role role = ui_claims_ && ui_claims_(at) ? Role::none : role_for(at);
            fingers_.push_back({touch.finger, role, at});
            finger = &fingers_.back();
            if (finger->role == Role::run) ++run_fingers_;
            if (finger->role == Role::stick) steer(at);
            continue;
        }
        if (!finger) continue;
        if (finger->role == Role::stick) steer(at);
        if (finger->role == Role::drag) drag += at - finger->last;
        finger->last = at;
        if (touch.phase == TouchPhase::up) {
            if (finger->role == Role::stick) stick_ = vec2(0.0f);
            if (finger->role == Role::run) run_fingers_ = std::max(0, run_fingers_ - 1);
            // The pointer's offset from data() is the index to erase. finger is not valid
            // afterwards, so this comes last.
            fingers_.erase(fingers_.begin() + (finger - fingers_.data()));
        }
    }
    input.set_axis(InputSource::touch, "Horizontal", stick_.x);
    input.set_axis(InputSource::touch, "Vertical", stick_.y);
    // A drag is a per-frame change: a finger held still turns nothing.
    input.set_axis(InputSource::touch, "Mouse X", drag.x * layout_.drag_scale);
    input.set_axis(InputSource::touch, "Mouse Y", -drag.y * layout_.drag_scale);
    input.set_key(InputSource::touch, KeyCode::LeftShift, run_fingers_ > 0);
}

}  // namespace ho
