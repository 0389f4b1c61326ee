/*
 * Ties a collider to the physics world through its lifecycle: enabling registers it, while
 * disabling, destroying or freeing it takes it out, and a changed shape asks for a rebuild.
 * Everything but registering is skipped while physics_ is null.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

#include <btBulletCollisionCommon.h>

namespace ho {

namespace {
std::uint64_t next_serial() {
    static std::uint64_t made = 0;
    return ++made;
}
}  // namespace

Collider::Collider() : serial_(next_serial()) {}

// The world's bookkeeping is left at its defaults, so a copy starts unregistered.
Collider::Collider(const Collider& other) : Component(other), is_trigger_(other.is_trigger_), serial_(next_serial()) {}

// A collider freed without its lifecycle (the world going away first) must not leave Bullet holding
// its shape.
Collider::~Collider() {
    if (physics_) physics_->remove(*this);
}

void Collider::set_trigger(bool trigger) {
    if (trigger == is_trigger_) return;
    if (physics_) {
        PhysicsWorld* physics = physics_;
        // The flag changes between the two calls: remove still sees the old kind, add the new one.
        physics->remove(*this);
        is_trigger_ = trigger;
        physics->add(*this);
        return;
    }
    is_trigger_ = trigger;
}

void Collider::on_enable() { PhysicsWorld::of(world()).add(*this); }

void Collider::on_disable() {
    if (physics_) physics_->remove(*this);
}

void Collider::on_destroy() {
    if (physics_) physics_->remove(*this);
}

void Collider::shape_changed() {
    if (physics_) physics_->rebuild(*this);
}

RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attached_rigidbody() : nullptr; }

}  // namespace ho
