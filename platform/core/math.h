#pragma once
// World-space conventions of the game: Y is up, +Z is forward, +X is right, angles in degrees at the
// API. The helpers below give the operations the game's components expect of vectors and rotations.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ho {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;
using mat4 = glm::mat4;

inline constexpr vec3 vec3_forward{0.0f, 0.0f, 1.0f};
inline constexpr vec3 vec3_back{0.0f, 0.0f, -1.0f};
inline constexpr vec3 vec3_up{0.0f, 1.0f, 0.0f};
inline constexpr vec3 vec3_down{0.0f, -1.0f, 0.0f};
inline constexpr vec3 vec3_right{1.0f, 0.0f, 0.0f};
inline constexpr vec3 vec3_left{-1.0f, 0.0f, 0.0f};
inline constexpr vec3 vec3_one{1.0f, 1.0f, 1.0f};
inline constexpr vec3 vec3_zero{0.0f, 0.0f, 0.0f};

inline quat quat_identity() { return quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation from angles in degrees, applied about Z, then X, then Y.
quat euler(float x_degrees, float y_degrees, float z_degrees);
inline quat euler(const vec3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }
// Angles in degrees (each 0..360) that give back `rotation` through `euler`.
vec3 euler_angles(const quat& rotation);

quat angle_axis(float degrees, const vec3& axis);
// Rotation whose forward axis is `forward` and whose up axis leans toward `up`; identity for a zero
// forward vector.
quat look_rotation(const vec3& forward, const vec3& up = vec3_up);
// Shortest rotation taking direction `from` to direction `to`.
quat from_to_rotation(const vec3& from, const vec3& to);
// Angle in degrees between two rotations.
float angle_between(const quat& a, const quat& b);
// Angle in degrees between two vectors (0..180).
float angle_between(const vec3& a, const vec3& b);
// Signed angle in degrees from `from` to `to` seen about `axis`.
float signed_angle(const vec3& from, const vec3& to, const vec3& axis);
quat slerp_clamped(const quat& a, const quat& b, float t);
quat rotate_towards(const quat& from, const quat& to, float max_degrees);
vec3 lerp_clamped(const vec3& a, const vec3& b, float t);
vec3 project_on_plane(const vec3& v, const vec3& plane_normal);
vec3 safe_normalize(const vec3& v);
// Unit length, or zero for a vector shorter than 0.00001: the game's rule for directions.
vec3 unit_or_zero(const vec3& v);
float move_towards(float current, float target, float max_delta);
float lerp_angle(float a_degrees, float b_degrees, float t);
float clamp01(float v);
// Wraps an angle in degrees into (-180, 180].
float wrap_degrees(float degrees);

}  // namespace ho
