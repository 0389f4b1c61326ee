#pragma once
// A sound placed in the world, heard from a listener: how loud it comes out with distance and how
// far to one side it sits. Pure arithmetic, so the main thread works it out once a frame for each
// placed voice and the mix only sees a volume and a pan.

#include "platform/core/math.h"

namespace ho {

struct Listener {
    vec3 position{0.0f};
    vec3 right{1.0f, 0.0f, 0.0f};  // unit length; the listener's right ear points this way
};

// How a sound falls away: full volume out to `near_distance`, then as near/distance (the way a
// sound in the open does), and faded to nothing between 80 % of `far_distance` and it, so a
// sound leaves the mix smoothly instead of at a step.
struct Rolloff {
    float near_distance = 2.0f;
    float far_distance = 40.0f;
};

struct Placement {
    float gain = 1.0f;  // 0..1
    float pan = 0.0f;   // -1 left .. 1 right
};

// The widest a placed sound pans: a sound hard in one ear only is tiring and unnatural.
inline constexpr float widest_pan = 0.75f;

Placement place_sound(const Listener& listener, const vec3& position, const Rolloff& rolloff = {});

}  // namespace ho
