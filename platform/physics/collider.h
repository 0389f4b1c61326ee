#pragma once
// Base of every collider. A collider is solid or a trigger volume, lives on its object's layer and
// takes its object's world scale. It moves with the nearest enabled RigidBody on its object or above
// it; without one it is static: only code moves it, and each move is a teleport.
//
// Bullet objects exist only while the collider is enabled on an active object: they are made when the
// physics world next steps or casts after on_enable, and go in on_disable. Copies (templates) carry
// the authored values only.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <cstdint>
#include <memory>

class btCollisionObject;
class btCollisionShape;

namespace ho {

class PhysicsWorld;
class Registry;
class RigidBody;

// What a shape needs kept alive beside it (vertex and height arrays it points into).
struct ShapeStorage {
    virtual ~ShapeStorage() = default;
};

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);
    // Order of making: every collider's is distinct and later ones are greater.
    std::uint64_t serial() const { return serial_; }
    ~Collider() override;

    bool is_trigger() const { return is_trigger_; }
    // A change takes the collider out of the world and puts it back: overlaps it had end (exit).
    void set_trigger(bool trigger);

    // The body this collider moves with; null for static geometry and while not in the world.
    RigidBody* attached_rigidbody() const { return body_; }
    // In the physics world now: enabled, on an active object, with a shape its values could make.
    bool in_world() const { return shape_ != nullptr; }

    // Subclasses that override these call the base.
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    // The shape for the object's world scale `scale`, or null after logging why the authored values
    // make none. Data the shape points into goes in `storage`.
    virtual std::unique_ptr<btCollisionShape> build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const = 0;
    // Where the shape's own origin sits, in the object's local space.
    virtual vec3 shape_origin() const = 0;
    // Meshes and heightfields: never part of a moving body.
    virtual bool static_only() const { return false; }
    // Tells the world that an authored value changed the shape; it is rebuilt before the next step or cast.
    void shape_changed();

private:
    friend class PhysicsWorld;
    friend class RigidBody;

    bool is_trigger_ = false;

    // ---- the world's bookkeeping; never copied ----
    // Order of making, never reused: trigger calls of one step go out in this order, the same in
    // every run and every build (heap addresses are neither).
    std::uint64_t serial_;
    PhysicsWorld* physics_ = nullptr;
    RigidBody* body_ = nullptr;
    int list_index_ = -1;     // place among the world's registered colliders
    int trigger_index_ = -1;  // place among the world's built trigger volumes
    int child_index_ = -1;    // place in the body's compound shape
    int overlap_count_ = 0;   // trigger overlaps this collider is part of
    bool pending_ = false;    // waits to be built
    bool fixed_in_body_ = false;  // one of its body's fixed solids (rigid_body.h)
    vec3 built_scale_{1.0f};
    // Storage outlives the shape that points into it, and the shape the Bullet object using it.
    std::unique_ptr<ShapeStorage> storage_;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> own_object_;  // static object or trigger volume; null in a body
};

}  // namespace ho
