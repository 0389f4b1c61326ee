#pragma once
// The tools procedural clips are cut with: curves sampled into relative keys over a clip's length
// (sines for loops), and hand-placed keys for one-off moves. Shared by every animal's clips.

#include "platform/anim/clip.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace ho::clip_shapes {

inline constexpr float tau = 6.28318530718f;

// u runs 0..1 over the clip; a whole number of cycles keeps a looping clip seamless.
float wave(float u, float cycles, float phase = 0.0f);

using Curve = std::function<vec3(float u)>;

// Relative tracks of `part` sampled from a curve, about twelve keys a cycle: degrees, offsets,
// scale factors.
void rotate(Clip& clip, std::string_view part, float length, float cycles, const Curve& degrees);
void move(Clip& clip, std::string_view part, float length, float cycles, const Curve& offset);
void stretch(Clip& clip, std::string_view part, float length, float cycles, const Curve& factor);

using Keys = std::initializer_list<std::pair<float, vec3>>;

// Relative keys at the given times.
void rotate_keys(Clip& clip, std::string_view part, Keys keys);
void move_keys(Clip& clip, std::string_view part, Keys keys);
void stretch_keys(Clip& clip, std::string_view part, Keys keys);

Clip make(std::string name, float length, WrapMode wrap);

}  // namespace ho::clip_shapes
