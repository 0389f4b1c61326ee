#pragma once
// Conversions between the game's math types and Bullet's. Internal to the physics layer.

#include "platform/core/math.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

namespace ho::bullet {

inline btVector3 to_bt(const vec3& v) { return btVector3(v.x, v.y, v.z); }
inline vec3 to_vec3(const btVector3& v) { return vec3(v.x(), v.y(), v.z()); }
// glm keeps w first; Bullet keeps it last.
inline btQuaternion to_bt(const quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline quat to_quat(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform to_bt(const vec3& position, const quat& rotation) {
    return btTransform(to_bt(rotation), to_bt(position));
}

// Transforms that differ by less than this are one place: re-placing a body or a static object costs
// a broadphase update, so the tiny drift of float round trips is not worth one.
inline bool same_place(const btTransform& a, const btTransform& b) {
    constexpr btScalar eps = btScalar(1e-6);
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    const btMatrix3x3& ma = a.getBasis();
    const btMatrix3x3& mb = b.getBasis();
    for (int r = 0; r < 3; ++r)
        if ((ma[r] - mb[r]).length2() > eps * eps) return false;
    return true;
}

}  // namespace ho::bullet
