#pragma once
// The UI by keyboard and controller, while play is shut (Input::play_enabled): the arrows (a pad's
// d-pad) and Tab move a focus between the buttons and sliders of the topmost screen, Return or Space
// (a pad's A) presses the focused button, and left and right move a focused slider. The focus shows
// once a key has put it somewhere; a touch puts it away, as the pointer has taken over.

#include "platform/core/ref.h"
#include "platform/render/ui_layer.h"

#include <vector>

namespace ho {

class Input;
class Object;

class UiFocus {
public:
    struct Target {
        Object* object;
        Rect rect;
    };
    // A slider moves by this share of its range a press.
    static constexpr float slider_step = 0.1f;

    // This frame's keys, over what can be focused now (in drawing order).
    void navigate(const Input& input, const std::vector<Target>& targets);
    void forget() { focused_.reset(); }
    // The focused object, while it is one of the targets the last frame offered.
    Object* focused() const { return focused_.get(); }

private:
    enum class Move { none, next, up, down, left, right };
    static Move move_for(const Input& input);
    static vec2 direction_of(Move move);
    static std::size_t nearest(const std::vector<Target>& targets, std::size_t from, Move move);
    // Left or right on a focused slider moves it; true when it did.
    bool nudge_slider(Object& object, Move move);

    Ref<Object> focused_;
};

}  // namespace ho
