#pragma once
// Position, rotation and scale of a scene object, local to its parent. World values are derived and
// cached; any change counts as a change of the transform and of its descendants, which is how physics
// learns that code moved a body.
//
// A move counts once, on the moved transform only: a descendant adds up its ancestors' counts when
// asked. Moving a creature's root then touches the root alone, not each of its parts, and a part's
// world values are made again when it is next read.

#include "platform/core/math.h"

namespace ho {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& object() const { return *owner_; }
    Transform* parent() const { return parent_; }

    const vec3& local_position() const { return local_position_; }
    const quat& local_rotation() const { return local_rotation_; }
    const vec3& local_scale() const { return local_scale_; }
    void set_local_position(const vec3& p);
    void set_local_rotation(const quat& r);
    void set_local_scale(const vec3& s);
    vec3 local_euler_angles() const { return euler_angles(local_rotation_); }
    void set_local_euler_angles(const vec3& degrees) { set_local_rotation(euler(degrees)); }

    vec3 position() const;
    quat rotation() const;
    // World scale, ignoring any shear a rotated parent with uneven scale would add.
    vec3 lossy_scale() const;
    void set_position(const vec3& p);
    void set_rotation(const quat& r);
    void set_position_and_rotation(const vec3& p, const quat& r);
    vec3 euler_angles_world() const { return euler_angles(rotation()); }

    vec3 forward() const { return rotation() * vec3_forward; }
    vec3 right() const { return rotation() * vec3_right; }
    vec3 up() const { return rotation() * vec3_up; }
    // Turns the object so that its forward axis points along `direction`, keeping up toward world up.
    void set_forward(const vec3& direction);
    void set_up(const vec3& direction);

    const mat4& local_to_world() const;
    mat4 world_to_local() const;
    vec3 transform_point(const vec3& local_point) const;
    vec3 inverse_transform_point(const vec3& world_point) const;
    vec3 transform_direction(const vec3& local_direction) const;
    vec3 inverse_transform_direction(const vec3& world_direction) const;

    void translate(const vec3& world_offset) { set_position(position() + world_offset); }
    void rotate_local(const quat& r) { set_local_rotation(local_rotation_ * r); }
    void look_at(const vec3& world_point, const vec3& up = vec3_up);

    // Set whenever this transform or an ancestor moves; whoever reacts to it clears it.
    bool has_changed() const { return change_count() != cleared_at_; }
    void clear_changed() { cleared_at_ = change_count(); }
    // Counts every change of this transform or an ancestor, so several observers can each tell
    // whether it moved since they last looked without clearing anything for the others. It only
    // grows.
    unsigned long long change_count() const {
        unsigned long long count = changes_;
        for (const Transform* p = parent_; p; p = p->parent_) count += p->changes_;
        return count;
    }
    // Physics watches the transforms its colliders and bodies sit on. While no watched transform
    // in the process has changed, this count stays the same, so a frame in which nothing solid
    // moved need not look at each of them.
    void watch_changes();
    bool watched() const { return watched_; }
    static unsigned long long watched_change_count();

    // Copies the local values (used when a template is copied).
    void copy_local_from(const Transform& other);

private:
    friend class Object;
    friend class World;
    void mark_dirty();
    // Called by Object as the transform moves under another parent (or none): its count goes on
    // from where it was, one change later, whatever the new parent's count.
    void set_parent(Transform* parent);
    const mat4& world_matrix() const;

    // Laid out by cache line, for the thousands of objects a level moves each frame (see Object):
    // what counting a change touches, then the world matrix positions are read from, then what
    // rebuilding that matrix reads.
    unsigned long long changes_ = 0;  // this transform's own share of change_count()
    Transform* parent_ = nullptr;
    Object* owner_;
    unsigned long long cleared_at_ = ~0ull;  // change_count() at the last clear_changed(): none yet
    mutable unsigned long long world_at_ = ~0ull;  // change_count() the world values were made at
    bool watched_ = false;
    bool watched_below_ = false;  // this transform or one below it is watched
    mutable mat4 world_matrix_{1.0f};
    mutable quat world_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 local_position_{0.0f};
    quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 local_scale_{1.0f};
};

}  // namespace ho
