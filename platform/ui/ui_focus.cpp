/*
 * Moves a keyboard focus over the targets the caller hands in each frame. navigate first drops a
 * focus that is no longer among them, then turns the keys into one action: show the focus, click
 * the focused button, nudge a slider, or go to the nearest target in the arrow's direction.
 * Whatever the caller passes decides what can be reached, and its first entry is where the focus
 * appears.
 */
#include "platform/ui/ui_focus.h"

#include "platform/core/object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

#include <cmath>
#include <limits>

namespace ho {
vec2 UiFocus::direction_of(Move move) {
    // Reference pixels grow downwards.
    switch (move) {
    case Move::up: return {0.0f, -1.0f};
    case Move::down: return {0.0f, 1.0f};
    case Move::left: return {-1.0f, 0.0f};
    case Move::right: return {1.0f, 0.0f};
    default: return {0.0f, 0.0f};
    }
}

UiFocus::Move UiFocus::move_for(const Input& input) {
    if (input.key_down(KeyCode::Tab)) return Move::next;
    if (input.key_down(KeyCode::UpArrow)) return Move::up;
    if (input.key_down(KeyCode::DownArrow)) return Move::down;
    if (input.key_down(KeyCode::LeftArrow)) return Move::left;
    if (input.key_down(KeyCode::RightArrow)) return Move::right;
    return Move::none;
}

// Needs a non-empty list and a valid `from`; returns `from` itself when nothing lies that way.
std::size_t UiFocus::nearest(const std::vector<Target>& targets, std::size_t from, Move move) {
    if (move == Move::next) return (from + 1) % targets.size();
    const vec2 d = direction_of(move);
    const vec2 at = targets[from].rect.center();
    std::size_t best = from;
    float best_cost = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const vec2 to = targets[i].rect.center() - at;
        const float along = to.x * d.x + to.y * d.y;
        if (i == from || along <= 1.0f) continue;
        // Straight ahead wins over a nearer one far to the side.
        const float across = std::abs(to.x * d.y - to.y * d.x);
        // A target 100 ahead and 10 aside costs 120, beating one 60 ahead and 50 aside at 160.
        const float cost = along + 2.0f * across;
        if (cost < best_cost) best_cost = cost, best = i;
    }
    return best;
}

// True even at the end of the range, so left and right do not leave a focused slider.
bool UiFocus::nudge_slider(Object& object, Move move) {
    Slider* slider = object.get_component<Slider>();
    if (!slider || (move != Move::left && move != Move::right)) return false;
    const float step = (slider->max_value - slider->min_value) * slider_step;
    slider->set_value(slider->value() + (move == Move::right ? step : -step));
    return true;
}

void UiFocus::navigate(const Input& input, const std::vector<Target>& targets) {
    std::size_t at = targets.size();
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].object == focused_.get()) at = i;
    // What had the focus went away (a screen changed): it waits for the next key.
    if (at == targets.size()) focused_.reset();
    if (targets.empty()) return;

    const Move move = move_for(input);
    const bool press = input.key_down(KeyCode::Return) || input.key_down(KeyCode::Space);
    if (move == Move::none && !press) return;
    if (!focused_) {
        // The first key shows where the focus is; it moves or presses nothing yet.
        focused_.reset(targets.front().object);
        return;
    }
    Object& focused = *focused_;
    // A press wins over a move in the same frame.
    if (press) {
        if (Button* button = focused.get_component<Button>()) button->click();
        return;
    }
    if (nudge_slider(focused, move)) return;
    // `at` is a valid index here: a focus not found among the targets was reset above, and that
    // path has returned.
    const std::size_t next = nearest(targets, at, move);
    focused_.reset(targets[next].object);
}

}  // namespace ho
