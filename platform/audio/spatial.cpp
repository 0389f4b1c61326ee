/*
 * Works out a gain from distance alone and a pan from direction, keeping no state between calls.
 */
#include "platform/audio/spatial.h"

#include <algorithm>
#include <cmath>

namespace ho {

Placement place_sound(const Listener& listener, const vec3& position, const Rolloff& rolloff) {
    const vec3 offset = position - listener.position;
    const float distance = glm::length(offset);
    const float near_distance = std::max(rolloff.near_distance, 0.01f);
    const float far_distance = std::max(rolloff.far_distance, near_distance);
    // A position that is not finite comes out silent and centred, before it can reach the
    // arithmetic below.
    if (!std::isfinite(distance) || distance >= far_distance) return {0.0f, 0.0f};

    Placement out;
    out.gain = distance <= near_distance ? 1.0f : near_distance / distance;
    const float fade_from = 0.8f * far_distance;
    // With near 2 and far 40 the fade starts at 32; at 36 the gain is 2/36 times 0.5, about 0.028.
    if (distance > fade_from && far_distance > fade_from)
        out.gain *= 1.0f - (distance - fade_from) / (far_distance - fade_from);
    // Close by, a sound is all around the head; it takes its side as it moves away.
    if (distance > 1e-4f) {
        const float side = glm::dot(offset / distance, listener.right);
        const float spread = std::min(distance / near_distance, 1.0f);
        out.pan = std::clamp(side * spread, -1.0f, 1.0f) * widest_pan;
    }
    return out;
}

}  // namespace ho
