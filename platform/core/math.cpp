/*
 * Builds, splits and measures rotations and directions with glm, taking and giving degrees. The
 * functions keep no state. Directions pass through safe_normalize, which answers zero for a vector
 * too short to have one, and the functions that build a rotation from directions then fall back to
 * the identity.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace ho {
namespace {
constexpr float degrees_per_radian = 57.29577951308232f;
constexpr float radians_per_degree = 0.017453292519943295f;
constexpr float tiny = 1e-12f;

float wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // A tiny negative remainder such as -1e-9 plus 360 rounds to exactly 360 in float; this brings
    // it back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

quat angle_axis(float degrees, const vec3& axis) {
    vec3 n = safe_normalize(axis);
    if (glm::dot(n, n) < 0.5f) return quat_identity();
    return glm::angleAxis(degrees * radians_per_degree, n);
}

quat euler(float x_degrees, float y_degrees, float z_degrees) {
    return angle_axis(y_degrees, vec3_up) * angle_axis(x_degrees, vec3_right) *
           angle_axis(z_degrees, vec3_forward);
}

vec3 euler_angles(const quat& rotation) {
    // Decompose R = Ry * Rx * Rz from the rotated basis.
    quat q = glm::normalize(rotation);
    vec3 f = q * vec3_forward;
    vec3 u = q * vec3_up;
    vec3 r = q * vec3_right;
    // In this order f.y is -sin x, f.x and f.z are sin y and cos y times cos x, and r.y and u.y
    // are sin z and cos z times cos x. The clamp keeps a value rounded past 1 from making asin
    // return NaN.
    float sin_x = std::clamp(-f.y, -1.0f, 1.0f);
    float x = std::asin(sin_x);
    float y;
    float z;
    // Past about 89.2 degrees of pitch cos x is near zero, and both atan2 pairs would be mostly
    // rounding noise.
    if (std::abs(sin_x) < 0.9999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        y = std::atan2(-r.z, r.x);
        z = 0.0f;
    }
    return {wrap360(x * degrees_per_radian), wrap360(y * degrees_per_radian),
            wrap360(z * degrees_per_radian)};
}

vec3 safe_normalize(const vec3& v) {
    float len2 = glm::dot(v, v);
    if (len2 < tiny) return vec3_zero;
    return v / std::sqrt(len2);
}

vec3 unit_or_zero(const vec3& v) {
    float length = glm::length(v);
    return length < 0.00001f ? vec3_zero : v / length;
}

quat look_rotation(const vec3& forward, const vec3& up) {
    vec3 f = safe_normalize(forward);
    if (glm::dot(f, f) < 0.5f) return quat_identity();
    vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        // Up and forward are parallel: any perpendicular right axis will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? vec3_up : vec3_right, f);
    }
    r = glm::normalize(r);
    // Up is rebuilt from the other two axes, so the basis is orthonormal, as quat_cast needs, even
    // when `up` leans.
    vec3 u = glm::cross(f, r);
    glm::mat3 basis(r, u, f);
    return glm::normalize(glm::quat_cast(basis));
}

quat from_to_rotation(const vec3& from, const vec3& to) {
    vec3 a = safe_normalize(from);
    vec3 b = safe_normalize(to);
    if (glm::dot(a, a) < 0.5f || glm::dot(b, b) < 0.5f) return quat_identity();
    float d = glm::dot(a, b);
    if (d > 0.999999f) return quat_identity();
    // For opposite directions the cross product vanishes, so any axis perpendicular to `a` serves
    // for the half turn; the second try covers an `a` that lies along X.
    if (d < -0.999999f) {
        vec3 axis = glm::cross(vec3_right, a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(vec3_up, a);
        return glm::angleAxis(3.14159265358979f, glm::normalize(axis));
    }
    vec3 c = glm::cross(a, b);
    // This is the half-angle quaternion before scaling: at 90 degrees d is 0, and (1, axis)
    // normalizes to cos 45 and sin 45.
    return glm::normalize(quat(1.0f + d, c.x, c.y, c.z));
}

float angle_between(const quat& a, const quat& b) {
    // q and -q are the same rotation, hence the absolute value.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * degrees_per_radian;
}

float angle_between(const vec3& a, const vec3& b) {
    float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < tiny) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * degrees_per_radian;
}

float signed_angle(const vec3& from, const vec3& to, const vec3& axis) {
    float angle = angle_between(from, to);
    float sign = glm::dot(axis, glm::cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return angle * sign;
}

quat slerp_clamped(const quat& a, const quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, clamp01(t)));
}

quat rotate_towards(const quat& from, const quat& to, float max_degrees) {
    float angle = angle_between(from, to);
    if (angle < 1e-6f) return to;
    return slerp_clamped(from, to, std::min(1.0f, max_degrees / angle));
}

vec3 lerp_clamped(const vec3& a, const vec3& b, float t) { return a + (b - a) * clamp01(t); }

vec3 project_on_plane(const vec3& v, const vec3& plane_normal) {
    float n2 = glm::dot(plane_normal, plane_normal);
    if (n2 < tiny) return v;
    return v - plane_normal * (glm::dot(v, plane_normal) / n2);
}

float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

float wrap_degrees(float degrees) {
    float r = wrap360(degrees);
    return r > 180.0f ? r - 360.0f : r;
}

// From 350 to 10 the delta wraps from -340 to 20, so halfway is 360: the short way round, with the
// result left unwrapped.
float lerp_angle(float a_degrees, float b_degrees, float t) {
    float delta = wrap_degrees(b_degrees - a_degrees);
    return a_degrees + delta * clamp01(t);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace ho
