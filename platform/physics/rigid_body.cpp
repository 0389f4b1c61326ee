/*
 * Keeps a body's authored settings in plain fields and pushes them into its Bullet body whenever
 * one exists. Enabling the component hands it to the PhysicsWorld, a friend class that can reach
 * body_ and physics_ directly. Velocity and force calls first flush a world that has no body for
 * this component yet. If there still is none, velocities wait in the early fields and forces are
 * dropped. Once built, a kinematic body takes no velocities or forces from here.
 */
#include "platform/physics/rigid_body.h"

#include "platform/core/log.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace ho {

using bullet::to_bt;
using bullet::to_vec3;

namespace {

// Bullet works in radians, so 90 degrees go in as about 1.571.
vec3 degrees(const vec3& radians) { return radians * (180.0f / 3.14159265358979f); }
vec3 radians(const vec3& degrees) { return degrees * (3.14159265358979f / 180.0f); }

}  // namespace

RigidBody::RigidBody() = default;

// The bookkeeping fields keep their defaults, so a copy starts in no world, with no Bullet body
// and zero early velocities.
RigidBody::RigidBody(const RigidBody& other)
    : ComponentOf(other),
      mass_(other.mass_),
      is_kinematic_(other.is_kinematic_),
      use_gravity_(other.use_gravity_),
      freeze_position_(other.freeze_position_),
      freeze_rotation_(other.freeze_rotation_) {}

RigidBody::~RigidBody() {
    // physics_ is null for a body that was never added to a world; there is nothing to take out
    // then.
    if (physics_) physics_->remove(*this);
}

void RigidBody::on_enable() { PhysicsWorld::of(world()).add(*this); }

void RigidBody::on_disable() {
    if (physics_) physics_->remove(*this);
}

void RigidBody::on_destroy() {
    if (physics_) physics_->remove(*this);
}

// ---- authored values ----

void RigidBody::set_mass(float mass) {
    // The negated test also refuses NaN, since NaN > 0 is false; infinity passes it and is caught
    // by isfinite.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        log_error("mass {} of '{}' is not positive; it stays {}", mass, object().path(), mass_);
        return;
    }
    mass_ = mass;
    if (body_) apply_mass();
}

void RigidBody::set_kinematic(bool kinematic) {
    if (kinematic == is_kinematic_) return;
    is_kinematic_ = kinematic;
    // A different kind of body: it re-enters the world, its colliders with it.
    if (physics_) physics_->rebuild(*this);
}

void RigidBody::set_use_gravity(bool use) {
    use_gravity_ = use;
    if (body_) apply_gravity();
}

void RigidBody::set_freeze_position(AxisFlags axes) {
    freeze_position_ = axes;
    if (body_) apply_factors();
}

void RigidBody::set_freeze_rotation(AxisFlags axes) {
    freeze_rotation_ = axes;
    if (body_) apply_factors();
}

vec3 RigidBody::linear_factor() const {
    // Used as a multiplier per axis: with only y frozen this is (1, 0, 1), so a velocity of (3, 5,
    // 0) becomes (3, 0, 0).
    return vec3(freeze_position_.x ? 0.0f : 1.0f, freeze_position_.y ? 0.0f : 1.0f, freeze_position_.z ? 0.0f : 1.0f);
}

vec3 RigidBody::angular_factor() const {
    return vec3(freeze_rotation_.x ? 0.0f : 1.0f, freeze_rotation_.y ? 0.0f : 1.0f, freeze_rotation_.z ? 0.0f : 1.0f);
}

void RigidBody::apply_mass() {
    // Bullet expects a kinematic body to have mass 0, so the setting stays in mass_ and is not
    // passed on.
    if (is_kinematic_) return;
    // Mass 0 would make the body static in Bullet, hence the fallback of 1.
    float mass = mass_ > 0.0f && std::isfinite(mass_) ? mass_ : 1.0f;
    btVector3 inertia(0, 0, 0);
    // Without child shapes the inertia stays zero, which Bullet turns into a zero inverse inertia:
    // torques then do not turn the body.
    if (compound_ && compound_->getNumChildShapes() > 0) compound_->calculateLocalInertia(mass, inertia);
    body_->setMassProps(mass, inertia);
    // setMassProps changes the local inverse inertia; the world-space tensor that torques go
    // through must be recomputed from it.
    body_->updateInertiaTensor();
    // setMassProps re-reads gravity from the stored acceleration; keep the body's own choice.
    apply_gravity();
}

void RigidBody::apply_factors() {
    body_->setLinearFactor(to_bt(linear_factor()));
    body_->setAngularFactor(to_bt(angular_factor()));
    // Bullet applies the factors to forces and contacts, not to the velocity it already has.
    body_->setLinearVelocity(body_->getLinearVelocity() * to_bt(linear_factor()));
    body_->setAngularVelocity(body_->getAngularVelocity() * to_bt(angular_factor()));
}

void RigidBody::apply_gravity() {
    bool falls = use_gravity_ && !is_kinematic_;
    // Bullet also stores gravity as a force, acceleration times mass, so this has to run after the
    // mass is set.
    body_->setGravity(falls && physics_ ? to_bt(physics_->gravity()) : btVector3(0, 0, 0));
    // A sleeping body would not respond to the new gravity until something woke it.
    body_->activate(true);
}

// ---- motion ----

vec3 RigidBody::velocity() const {
    // The flush may build the waiting body, so body_ is tested again afterwards.
    if (physics_ && !body_) physics_->flush();
    if (!body_) return early_velocity_;
    return to_vec3(body_->getLinearVelocity());
}

void RigidBody::set_velocity(const vec3& velocity) {
    // Bullet's setter ignores the freeze; a frozen axis must not drift from a velocity set here.
    vec3 v = velocity * linear_factor();
    if (physics_ && !body_) physics_->flush();
    if (!body_) {
        early_velocity_ = v;
        return;
    }
    // Tested after the early branch, so a velocity set before the body exists is stored even for a
    // kinematic one.
    if (is_kinematic_) return;
    body_->setLinearVelocity(to_bt(v));
    body_->activate(true);
}

vec3 RigidBody::angular_velocity() const {
    if (physics_ && !body_) physics_->flush();
    if (!body_) return early_angular_velocity_;
    return degrees(to_vec3(body_->getAngularVelocity()));
}

void RigidBody::set_angular_velocity(const vec3& degrees_per_second) {
    vec3 w = radians(degrees_per_second) * angular_factor();
    if (physics_ && !body_) physics_->flush();
    if (!body_) {
        early_angular_velocity_ = w;
        return;
    }
    if (is_kinematic_) return;
    body_->setAngularVelocity(to_bt(w));
    body_->activate(true);
}

void RigidBody::add_force(const vec3& force, ForceMode mode) {
    if (physics_ && !body_) physics_->flush();
    if (!body_ || is_kinematic_) return;
    btVector3 f = to_bt(force);
    // Kinematic bodies have left by now; their inverse mass of 0 could not be divided by.
    // Multiplying by the mass below cancels Bullet's own division: an acceleration of 10 on a body
    // of mass 2 is applied as a force of 20.
    float mass = 1.0f / body_->getInvMass();
    switch (mode) {
        // Forces and impulses go through Bullet's factors, so frozen axes stay still.
        case ForceMode::force: body_->applyCentralForce(f); break;
        case ForceMode::acceleration: body_->applyCentralForce(f * mass); break;
        case ForceMode::impulse: body_->applyCentralImpulse(f); break;
        case ForceMode::velocity_change: body_->applyCentralImpulse(f * mass); break;
    }
    body_->activate(true);
}

void RigidBody::add_torque(const vec3& torque, ForceMode mode) {
    if (physics_ && !body_) physics_->flush();
    if (!body_ || is_kinematic_) return;
    btVector3 t = to_bt(torque);
    switch (mode) {
        case ForceMode::force: body_->applyTorque(t); break;
        case ForceMode::impulse: body_->applyTorqueImpulse(t); break;
        case ForceMode::acceleration:
        case ForceMode::velocity_change: {
            // Whatever the inertia: scale by it, so the inverse inertia in Bullet cancels out.
            btVector3 local = body_->getWorldTransform().getBasis().transpose() * t;
            // These values hold along the body's local axes, which is why the torque was turned
            // into that frame first.
            btVector3 inv = body_->getInvInertiaDiagLocal();
            // An axis with zero inverse inertia cannot turn, so it gets 0 instead of a division by
            // zero. With inv.x 0.5 and local.x 3 the torque is 6, and Bullet's 6 * 0.5 gives the 3
            // back.
            btVector3 scaled(inv.x() != 0 ? local.x() / inv.x() : 0, inv.y() != 0 ? local.y() / inv.y() : 0,
                             inv.z() != 0 ? local.z() / inv.z() : 0);
            btVector3 world_t = body_->getWorldTransform().getBasis() * scaled;
            if (mode == ForceMode::acceleration)
                body_->applyTorque(world_t);
            else
                body_->applyTorqueImpulse(world_t);
            break;
        }
    }
    body_->activate(true);
}

vec3 RigidBody::position() const {
    // Unlike the velocity calls this does not flush; a body still waiting to be built reports its
    // transform.
    if (!body_) return transform().position();
    return to_vec3(body_->getWorldTransform().getOrigin());
}

quat RigidBody::rotation() const {
    if (!body_) return transform().rotation();
    return bullet::to_quat(body_->getWorldTransform().getRotation());
}

bool RigidBody::is_sleeping() const {
    return body_ && !is_kinematic_ && body_->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::wake_up() {
    if (body_) body_->activate(true);
}

void RigidBody::sleep() {
    if (!body_ || is_kinematic_) return;
    // Velocities left in place would carry on as soon as the body is woken.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

}  // namespace ho
