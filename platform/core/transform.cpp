/*
 * Keeps a local placement and derives the world matrix and rotation from it on demand. A setter
 * writes local values and raises this transform's own change count; readers go through
 * world_matrix(), which rebuilds only when the summed counts of the transform and its ancestors
 * differ from the sum its cache was made at. Setters of world values first convert into the
 * parent's space. A second, process-wide count rises only for changes at or above a watched
 * transform.
 */
#include "platform/core/transform.h"

#include "platform/core/object.h"

#include <glm/gtc/matrix_transform.hpp>

#include <atomic>

namespace ho {

namespace {

// One count for every world: a change in one only makes another look, which is always safe.
std::atomic<unsigned long long> watched_changes{0};

}  // namespace

unsigned long long Transform::watched_change_count() { return watched_changes.load(std::memory_order_relaxed); }

void Transform::mark_dirty() {
    ++changes_;
    if (watched_below_) watched_changes.fetch_add(1, std::memory_order_relaxed);
}

void Transform::watch_changes() {
    watched_ = true;
    // Ancestors above a watched transform are already marked so, all the way up.
    for (Transform* t = this; t && !t->watched_below_; t = t->parent_) t->watched_below_ = true;
}

void Transform::set_parent(Transform* parent) {
    // With an own count of 3 under a parent at 10, `before` is 13. Under a new parent at 2 the sum
    // would be 5, so 9 is added and it reads 14. Without this the new sum could equal an older one
    // and a stale cache would pass as current.
    const unsigned long long before = change_count();
    parent_ = parent;
    // Unsigned arithmetic wraps, so this lands exactly one past `before` whatever the new sum.
    changes_ += before + 1 - change_count();
    if (watched_below_) {
        // The new ancestors need the mark too, or their moves would not reach the watched count.
        for (Transform* t = parent_; t && !t->watched_below_; t = t->parent_) t->watched_below_ = true;
        watched_changes.fetch_add(1, std::memory_order_relaxed);
    }
}

void Transform::set_local_position(const vec3& p) {
    local_position_ = p;
    mark_dirty();
}

void Transform::set_local_rotation(const quat& r) {
    // Keeps rounding from building up over repeated rotate_local() products.
    local_rotation_ = glm::normalize(r);
    mark_dirty();
}

void Transform::set_local_scale(const vec3& s) {
    local_scale_ = s;
    mark_dirty();
}

const mat4& Transform::world_matrix() const {
    const unsigned long long now = change_count();
    if (world_at_ == now) return world_matrix_;
    // Read from the right: scale first, then rotation, then the offset.
    mat4 local = glm::translate(mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                 glm::scale(mat4(1.0f), local_scale_);
    if (const Transform* p = parent()) {
        world_matrix_ = p->world_matrix() * local;
        world_rotation_ = glm::normalize(p->rotation() * local_rotation_);
    } else {
        world_matrix_ = local;
        world_rotation_ = local_rotation_;
    }
    world_at_ = now;
    return world_matrix_;
}

const mat4& Transform::local_to_world() const { return world_matrix(); }
mat4 Transform::world_to_local() const { return glm::inverse(world_matrix()); }

vec3 Transform::position() const { return vec3(world_matrix()[3]); }

quat Transform::rotation() const {
    // Called for its effect: it brings world_rotation_ up to date.
    world_matrix();
    return world_rotation_;
}

vec3 Transform::lossy_scale() const {
    vec3 s = local_scale_;
    for (const Transform* p = parent(); p; p = p->parent()) s *= p->local_scale_;
    return s;
}

void Transform::set_position(const vec3& p) {
    if (const Transform* parent_transform = parent())
        set_local_position(parent_transform->inverse_transform_point(p));
    else
        set_local_position(p);
}

void Transform::set_rotation(const quat& r) {
    if (const Transform* parent_transform = parent())
        set_local_rotation(glm::inverse(parent_transform->rotation()) * r);
    else
        set_local_rotation(r);
}

void Transform::set_position_and_rotation(const vec3& p, const quat& r) {
    // One change, so the children (a creature's every part) are marked once.
    if (const Transform* parent_transform = parent()) {
        local_position_ = parent_transform->inverse_transform_point(p);
        local_rotation_ = glm::normalize(glm::inverse(parent_transform->rotation()) * r);
    } else {
        local_position_ = p;
        local_rotation_ = glm::normalize(r);
    }
    mark_dirty();
}

void Transform::set_forward(const vec3& direction) { set_rotation(look_rotation(direction, vec3_up)); }

void Transform::set_up(const vec3& direction) {
    set_rotation(from_to_rotation(vec3_up, direction));
}

vec3 Transform::transform_point(const vec3& local_point) const {
    return vec3(world_matrix() * vec4(local_point, 1.0f));
}

vec3 Transform::inverse_transform_point(const vec3& world_point) const {
    return vec3(glm::inverse(world_matrix()) * vec4(world_point, 1.0f));
}

vec3 Transform::transform_direction(const vec3& local_direction) const {
    // Rotation only, so position and scale do not change a direction's length.
    return rotation() * local_direction;
}

vec3 Transform::inverse_transform_direction(const vec3& world_direction) const {
    return glm::inverse(rotation()) * world_direction;
}

void Transform::look_at(const vec3& world_point, const vec3& up) {
    vec3 direction = world_point - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation stays.
    if (glm::dot(direction, direction) < 1e-12f) return;
    set_rotation(look_rotation(direction, up));
}

void Transform::copy_local_from(const Transform& other) {
    local_position_ = other.local_position_;
    local_rotation_ = other.local_rotation_;
    local_scale_ = other.local_scale_;
    mark_dirty();
}

}  // namespace ho
