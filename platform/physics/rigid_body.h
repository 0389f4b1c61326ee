#pragma once
// A body the simulation moves. Every enabled collider on its object and below it (down to the next
// RigidBody) is part of it: solid ones make its shape, trigger volumes ride along. A dynamic body
// falls, collides and writes its pose into its transform after each physics step; a kinematic one
// follows its transform and pushes dynamic bodies out of its way. A transform moved by code teleports
// a dynamic body (its velocity is kept).
//
// The body turns about its object's origin, and its inertia is estimated from its shape's bounds.
// Angular values are in degrees, as everywhere at the game's API.

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

#include <memory>
#include <vector>

class btCompoundShape;
class btRigidBody;

namespace ho {

class Collider;
class PhysicsWorld;

class RigidBody : public ComponentOf<RigidBody> {
public:
    RigidBody();
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    // Kilograms; values that are not positive are refused.
    float mass() const { return mass_; }
    void set_mass(float mass);
    bool is_kinematic() const { return is_kinematic_; }
    void set_kinematic(bool kinematic);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool use);
    // A frozen axis keeps its position (or rotation) whatever forces, contacts or set velocities say.
    AxisFlags freeze_position() const { return freeze_position_; }
    void set_freeze_position(AxisFlags axes);
    AxisFlags freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(AxisFlags axes);

    // Metres per second; frozen axes read and stay 0.
    vec3 velocity() const;
    void set_velocity(const vec3& velocity);
    // Degrees per second about each world axis.
    vec3 angular_velocity() const;
    void set_angular_velocity(const vec3& degrees_per_second);

    // At the centre of mass; kinematic bodies ignore forces.
    void add_force(const vec3& force, ForceMode mode = ForceMode::force);
    void add_torque(const vec3& torque, ForceMode mode = ForceMode::force);

    // Where the simulation has the body (its transform, once a step has written it).
    vec3 position() const;
    quat rotation() const;

    bool is_sleeping() const;
    void wake_up();
    void sleep();

    // In the physics world now.
    bool in_world() const { return body_ != nullptr; }
    // The solid colliders making its shape, in shape order.
    const std::vector<Collider*>& colliders() const { return solids_; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsWorld;

    void apply_mass();
    void apply_factors();
    void apply_gravity();
    vec3 linear_factor() const;
    vec3 angular_factor() const;

    float mass_ = 1.0f;
    bool is_kinematic_ = false;
    bool use_gravity_ = true;
    AxisFlags freeze_position_;
    AxisFlags freeze_rotation_;

    // ---- the world's bookkeeping; never copied ----
    PhysicsWorld* physics_ = nullptr;
    int list_index_ = -1;
    bool registered_ = false;
    bool pending_ = false;
    bool shape_dirty_ = false;
    bool awake_ = false;  // was moving at the last step, so its last pose is still to be written
    // Velocities set before the body is in the world, applied when it gets there.
    vec3 early_velocity_{0.0f};
    vec3 early_angular_velocity_{0.0f};
    std::vector<Collider*> solids_;
    std::vector<Collider*> riders_;  // trigger volumes that move with the body
    // Solids on the body's own object with their shape at its origin, all built at this scale: they sit
    // still in the compound however the body moves, so a move looks at them only if the scale changed.
    int fixed_solids_ = 0;
    vec3 fixed_solids_scale_{1.0f};
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btRigidBody> body_;
};

}  // namespace ho
