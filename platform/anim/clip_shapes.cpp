/*
 * Turns curves and hand-placed poses into keys on a clip's tracks. The curve helpers go through
 * sample, which steps evenly over the clip and calls back to write one key per step; the key
 * helpers write the given keys as they stand. A caller makes the clip first, then adds tracks to
 * it by part name.
 */
#include "platform/anim/clip_shapes.h"

#include <algorithm>
#include <cmath>

namespace ho::clip_shapes {
namespace {

constexpr int keys_per_cycle = 12;

// Counts steps, not keys: 1 cycle gives 12 and 1.5 give 18, while 0 still gives 2, so sample has
// no division by zero.
int key_count(float cycles) { return std::max(2, static_cast<int>(std::ceil(keys_per_cycle * cycles))); }

template <typename Add>
void sample(float length, float cycles, Add add) {
    const int n = key_count(cycles);
    // The bound is inclusive so that the last key falls on u = 1 at time length; without it a loop
    // would have no key closing it.
    for (int i = 0; i <= n; ++i) add(static_cast<float>(i) / static_cast<float>(n) * length, static_cast<float>(i) / static_cast<float>(n));
}

}  // namespace

float wave(float u, float cycles, float phase) { return std::sin(tau * u * cycles + phase); }

void rotate(Clip& clip, std::string_view part, float length, float cycles, const Curve& degrees) {
    Track& t = clip.track(part, true);
    sample(length, cycles, [&](float time, float u) { t.euler_degrees(time, degrees(u)); });
}

void move(Clip& clip, std::string_view part, float length, float cycles, const Curve& offset) {
    Track& t = clip.track(part, true);
    sample(length, cycles, [&](float time, float u) { t.position(time, offset(u)); });
}

void stretch(Clip& clip, std::string_view part, float length, float cycles, const Curve& factor) {
    Track& t = clip.track(part, true);
    sample(length, cycles, [&](float time, float u) { t.scale(time, factor(u)); });
}

void rotate_keys(Clip& clip, std::string_view part, Keys keys) {
    Track& t = clip.track(part, true);
    for (const auto& [time, degrees] : keys) t.euler_degrees(time, degrees);
}

void move_keys(Clip& clip, std::string_view part, Keys keys) {
    Track& t = clip.track(part, true);
    for (const auto& [time, offset] : keys) t.position(time, offset);
}

void stretch_keys(Clip& clip, std::string_view part, Keys keys) {
    Track& t = clip.track(part, true);
    for (const auto& [time, factor] : keys) t.scale(time, factor);
}

Clip make(std::string name, float length, WrapMode wrap) {
    Clip c;
    c.name = std::move(name);
    c.length_override = length;
    c.wrap = wrap;
    return c;
}

}  // namespace ho::clip_shapes
