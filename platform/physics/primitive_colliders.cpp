/*
 * Turns the settings of box, sphere and capsule colliders into Bullet shapes. A setter stores its
 * value and then calls shape_changed(); a size, radius, height or direction it refuses is logged
 * and leaves both the field and the shape as they were. build_shape() works from the stored fields
 * and the scale it is given, so the fields stay in local units and the limits Bullet needs are
 * applied only to the built shape. The centre is not part of that shape: shape_origin() hands it
 * over separately.
 */
#include "platform/physics/primitive_colliders.h"

#include "platform/core/log.h"
#include "platform/physics/bullet_math.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace ho {

namespace {

// Shapes thinner than this are made this thin: Bullet cannot work with flat or negative extents.
constexpr float min_extent = 1e-4f;
// Bullet rounds convex shapes by their margin; a thin plank gets a margin it can hold.
constexpr float default_margin = 0.04f;

vec3 abs_scale(const vec3& s) { return vec3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)); }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- box ----

void BoxCollider::set_center(const vec3& center) {
    center_ = center;
    shape_changed();
}

void BoxCollider::set_size(const vec3& size) {
    // NaN compares false with everything and would slip past the sign tests, so finite() is needed
    // as well. Zero is accepted, and build_shape() thickens it.
    if (!finite(size) || size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
        log_error("box size ({}, {}, {}) of '{}' is not a size; it stays ({}, {}, {})", size.x, size.y, size.z,
                  object().path(), size_.x, size_.y, size_.z);
        return;
    }
    size_ = size;
    shape_changed();
}

std::unique_ptr<btCollisionShape> BoxCollider::build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>&) const {
    // Bullet takes half extents. Size (2, 0, 1) at scale (1, 1, -3) gives (1, 0.0001, 1.5): a
    // mirrored axis counts by its length.
    vec3 half = glm::max(abs_scale(size_ * scale) * 0.5f, vec3(min_extent));
    // A plank 0.1 thick has a half extent of 0.05 and so a margin of 0.025; from a thickness of
    // 0.16 up, the default applies.
    auto box = std::make_unique<btBoxShape>(bullet::to_bt(half));
    // The box keeps its outer size when the margin changes.
    box->setMargin(std::min(default_margin, std::min({half.x, half.y, half.z}) * 0.5f));
    return box;
}

// ---- sphere ----

void SphereCollider::set_center(const vec3& center) {
    center_ = center;
    shape_changed();
}

void SphereCollider::set_radius(float radius) {
    if (!std::isfinite(radius) || radius < 0.0f) {
        log_error("sphere radius {} of '{}' is not a length; it stays {}", radius, object().path(), radius_);
        return;
    }
    radius_ = radius;
    shape_changed();
}

std::unique_ptr<btCollisionShape> SphereCollider::build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>&) const {
    vec3 s = abs_scale(scale);
    // Radius 0.5 at scale (1, -3, 2) becomes 1.5.
    float r = std::max(radius_ * std::max({s.x, s.y, s.z}), min_extent);
    return std::make_unique<btSphereShape>(r);
}

// ---- capsule ----

void CapsuleCollider::set_center(const vec3& center) {
    center_ = center;
    shape_changed();
}

void CapsuleCollider::set_radius(float radius) {
    if (!std::isfinite(radius) || radius < 0.0f) {
        log_error("capsule radius {} of '{}' is not a length; it stays {}", radius, object().path(), radius_);
        return;
    }
    radius_ = radius;
    shape_changed();
}

void CapsuleCollider::set_height(float height) {
    // Height is not compared with the radius here, so the two can be set in either order;
    // build_shape() settles the conflict.
    if (!std::isfinite(height) || height < 0.0f) {
        log_error("capsule height {} of '{}' is not a length; it stays {}", height, object().path(), height_);
        return;
    }
    height_ = height;
    shape_changed();
}

void CapsuleCollider::set_direction(int axis) {
    if (axis < 0 || axis > 2) {
        log_error("capsule direction {} of '{}' is not 0 (X), 1 (Y) or 2 (Z); it stays {}", axis, object().path(),
                  direction_);
        return;
    }
    direction_ = axis;
    shape_changed();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>&) const {
    // The axis indexes the scale below, so a value out of range falls back to Y.
    int axis = direction_ >= 0 && direction_ <= 2 ? direction_ : 1;
    vec3 s = abs_scale(scale);
    // The remainder wraps to the two other axes: for Z (2) they are 0 and 1.
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    // Radius 0.5 and height 2 along Y give a distance of 1 at scale 1. At scale (3, 1, 1) the
    // radius is 1.5, 2 - 3 is negative, and the distance becomes 0: a sphere.
    float r = std::max(radius_ * across, min_extent);
    // Bullet measures a capsule between its cap centres.
    float between = std::max(height_ * s[axis] - 2.0f * r, 0.0f);
    switch (axis) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, between);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, between);
        default: return std::make_unique<btCapsuleShape>(r, between);
    }
}

}  // namespace ho
