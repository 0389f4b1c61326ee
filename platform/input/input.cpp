/*
 * Turns what the sources report into one steady picture a frame. Reports go into a table row per
 * source and stand until that source changes them; begin_frame merges the rows into held_ and
 * axes_, which the plain reads look at. A report made after begin_frame therefore shows up in the
 * next frame. Presses and releases come from comparing held_ with the copy kept from the frame
 * before.
 */
#include "platform/input/input.h"

#include "platform/core/log.h"

#include <cmath>

namespace ho {

int Input::axis_index(std::string_view name) {
    for (std::size_t i = 0; i < axis_names.size(); ++i)
        if (axis_names[i] == name) return static_cast<int>(i);
    return -1;
}

bool Input::is_axis_name(std::string_view name) { return axis_index(name) >= 0; }

float Input::axis(std::string_view name) const {
    int index = axis_index(name);
    if (index < 0) {
        log_error("no input axis named '{}'", name);
        return 0.0f;
    }
    return axes_[static_cast<std::size_t>(index)];
}

static bool valid_key(KeyCode key) {
    int index = static_cast<int>(key);
    // None is refused along with out-of-range codes, so the array lookups that follow this check
    // stay within bounds.
    return index > 0 && index < key_code_count;
}

bool Input::key(KeyCode key) const { return valid_key(key) && held_[static_cast<std::size_t>(key)]; }

bool Input::key_down(KeyCode key) const {
    auto i = static_cast<std::size_t>(key);
    return valid_key(key) && held_[i] && !held_before_[i];
}

bool Input::key_up(KeyCode key) const {
    auto i = static_cast<std::size_t>(key);
    return valid_key(key) && !held_[i] && held_before_[i];
}

// play_enabled_before_ is sampled in begin_frame. If play opens during frame 5, a key already held
// counts as pressed for the rest of that frame; from frame 6 a fresh press is needed again.
bool Input::play_key_down(KeyCode key) const {
    if (!play_enabled_ || !this->key(key)) return false;
    return !play_enabled_before_ || key_down(key);
}

void Input::set_key(InputSource source, KeyCode key, bool held) {
    if (!valid_key(key) || source == InputSource::count) return;
    reported_keys_[static_cast<std::size_t>(source)][static_cast<std::size_t>(key)] = held;
}

void Input::set_axis(InputSource source, std::string_view name, float value) {
    int index = axis_index(name);
    if (index < 0) {
        log_error("no input axis named '{}'", name);
        return;
    }
    // A refused value leaves the last report standing; an infinity would otherwise win the axis in
    // begin_frame.
    if (source == InputSource::count || !std::isfinite(value)) return;
    reported_axes_[static_cast<std::size_t>(source)][static_cast<std::size_t>(index)] = value;
}

bool Input::reported_key(InputSource source, KeyCode key) const {
    if (!valid_key(key) || source == InputSource::count) return false;
    return reported_keys_[static_cast<std::size_t>(source)][static_cast<std::size_t>(key)];
}

float Input::reported_axis(InputSource source, std::size_t axis) const {
    if (axis >= axis_names.size() || source == InputSource::count) return 0.0f;
    return reported_axes_[static_cast<std::size_t>(source)][axis];
}

void Input::push_touch(const TouchEvent& touch) { pending_touches_.push_back(touch); }

// Clears the reports alone: held_ still shows the keys until the next begin_frame, where key_up
// then sees them let go.
void Input::release_all(InputSource source) {
    if (source == InputSource::count) return;
    reported_keys_[static_cast<std::size_t>(source)].fill(false);
    reported_axes_[static_cast<std::size_t>(source)].fill(0.0f);
}

namespace {

using KeyRow = std::array<bool, key_code_count>;

bool held_in(const KeyRow& keys, KeyCode a, KeyCode b) {
    return keys[static_cast<std::size_t>(a)] || keys[static_cast<std::size_t>(b)];
}

// WASD and the arrows push the movement axes of the source that holds them, so a script's
// `hold W` moves the squirrel as the keyboard's W does in the window.
float key_axis(const KeyRow& keys, KeyCode plus, KeyCode plus_arrow, KeyCode minus, KeyCode minus_arrow) {
    return (held_in(keys, plus, plus_arrow) ? 1.0f : 0.0f) - (held_in(keys, minus, minus_arrow) ? 1.0f : 0.0f);
}

}  // namespace

void Input::begin_frame() {
    // The on-screen controls read this frame's touches first, so what they report counts now.
    touch_controls_.process(pending_touches_, *this);
    play_enabled_before_ = play_enabled_;
    // Copied before held_ is cleared, or each held key would look newly pressed every frame.
    held_before_ = held_;
    held_.fill(false);
    axes_.fill(0.0f);
    for (int s = 0; s < source_count; ++s) {
        const auto& keys = reported_keys_[static_cast<std::size_t>(s)];
        for (int k = 0; k < key_code_count; ++k) held_[static_cast<std::size_t>(k)] |= keys[static_cast<std::size_t>(k)];
        // The source pushed furthest wins an axis; two half pushes do not add up to a full one.
        auto axes = reported_axes_[static_cast<std::size_t>(s)];
        // In the order of the first two axis_names, Vertical then Horizontal, because the loop
        // below matches them by index.
        const float from_keys[] = {key_axis(keys, KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow),
                                   key_axis(keys, KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow)};
        for (std::size_t a = 0; a < std::size(from_keys); ++a)
            if (std::abs(from_keys[a]) > std::abs(axes[a])) axes[a] = from_keys[a];
        // On a tie the earlier source in InputSource keeps the axis: script at 1 and gamepad at -1
        // give 1.
        for (std::size_t a = 0; a < axes.size(); ++a)
            if (std::abs(axes[a]) > std::abs(axes_[a])) axes_[a] = axes[a];
    }
    // The swap drops last frame's touches and keeps both buffers' storage for reuse.
    touches_.swap(pending_touches_);
    pending_touches_.clear();
}

}  // namespace ho
