// The Bullet objects behind colliders and bodies: made as they enter the world or change, taken
// apart as they leave, a body's solids gathered in its compound shape.
#include "platform/physics/physics_world.h"

#include "platform/core/log.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/bullet_objects.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace ho {

using namespace bullet;

namespace {

// Sleeping bodies in a box of space; Bullet leaves them asleep when static geometry around them
// moves or goes, and they would hang in the air.
struct WakeBodies final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getInternalType() == btCollisionObject::CO_RIGID_BODY && !object->isStaticOrKinematicObject())
            object->activate(true);
        return true;
    }
};

}  // namespace

void PhysicsWorld::flush() {
    if (pending_bodies_.empty() && pending_colliders_.empty()) return;
    // Bodies first, so the colliders below them find them in the world.
    for (std::size_t i = 0; i < pending_bodies_.size(); ++i) {
        RigidBody* b = pending_bodies_[i];
        b->pending_ = false;
        build(*b);
    }
    pending_bodies_.clear();
    for (std::size_t i = 0; i < pending_colliders_.size(); ++i) {
        Collider* c = pending_colliders_[i];
        c->pending_ = false;
        build(*c);
    }
    pending_colliders_.clear();
    for (RigidBody* b : bodies_)
        if (b->shape_dirty_) rebuild_compound(*b);
}

void PhysicsWorld::build(Collider& c) {
    RigidBody* body = nearest_body(c.object());
    if (body && c.static_only()) {
        log_error(
            "'{}' has static-only geometry (a mesh or heightfield) inside the body of '{}'; it takes no part "
            "in physics",
            c.object().path(), body->object().path());
        return;
    }
    vec3 scale = c.transform().lossy_scale();
    std::unique_ptr<btCollisionShape> shape = c.build_shape(scale, c.storage_);
    if (!shape) {
        c.storage_.reset();
        return;
    }
    c.shape_ = std::move(shape);
    c.built_scale_ = scale;
    c.body_ = body;

    if (body && !c.is_trigger_) {
        body->solids_.push_back(&c);
        body->shape_dirty_ = true;  // the compound is made once all of its colliders are in
        fix_in_body(c, *body);
        return;
    }

    std::unique_ptr<btCollisionObject> object;
    if (c.is_trigger_) {
        auto ghost = std::make_unique<btGhostObject>();
        ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // A volume riding on a body never overlaps that body.
        if (body && body->body_) ghost->setIgnoreCollisionCheck(body->body_.get(), true);
        object = std::move(ghost);
    } else {
        object = std::make_unique<btCollisionObject>();
    }
    object->setCollisionShape(c.shape_.get());
    object->setUserPointer(&c);
    object->setUserIndex(tag_collider);
    set_cast_layers(*object, layer_bit(c.object().layer()));
    object->setWorldTransform(collider_pose(c, c.shape_origin()));
    // Static: never moved by the simulation, so its bounds are updated when it is placed, not every
    // step. A volume riding on a body stays awake: Bullet skips pairs whose sides both sleep, and the
    // static geometry it brushes against always does.
    object->setActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    btCollisionObject* raw = object.get();
    c.own_object_ = std::move(object);
    int group = group_of(c);
    dynamics_->addCollisionObject(raw, group, mask_of(group));
    if (body) body->riders_.push_back(&c);
    if (c.is_trigger_) {
        c.trigger_index_ = static_cast<int>(triggers_.size());
        triggers_.push_back(&c);
    }
}

// A solid on its body's own object, its shape at the object's origin, keeps one pose in the compound
// whatever the body does. Its body's moves look after it, and the scan for moved colliders skips it.
void PhysicsWorld::fix_in_body(Collider& c, RigidBody& body) {
    if (&body.object() != &c.object() || c.shape_origin() != vec3(0.0f)) return;
    if (body.fixed_solids_ > 0 && body.fixed_solids_scale_ != c.built_scale_) return;
    c.fixed_in_body_ = true;
    ++body.fixed_solids_;
    body.fixed_solids_scale_ = c.built_scale_;
    collider_transforms_[static_cast<std::size_t>(c.list_index_)] = nullptr;
}

void PhysicsWorld::wake_bodies_around(const btCollisionObject& object) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    WakeBodies wake;
    broadphase_->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, wake);
}

void PhysicsWorld::unbuild(Collider& c) {
    if (!c.shape_) return;
    RigidBody* body = c.body_;
    c.body_ = nullptr;
    if (c.own_object_) {
        if (!body) wake_bodies_around(*c.own_object_);
        dynamics_->removeCollisionObject(c.own_object_.get());
        c.own_object_.reset();
        if (c.trigger_index_ >= 0) {
            auto index = static_cast<std::size_t>(c.trigger_index_);
            triggers_[index] = triggers_.back();
            triggers_[index]->trigger_index_ = static_cast<int>(index);
            triggers_.pop_back();
            c.trigger_index_ = -1;
        }
        if (body) std::erase(body->riders_, &c);
    } else if (body) {
        if (c.fixed_in_body_) {
            c.fixed_in_body_ = false;
            --body->fixed_solids_;
            collider_transforms_[static_cast<std::size_t>(c.list_index_)] = &c.transform();
        }
        std::erase(body->solids_, &c);
        // At once: the compound must stop pointing at the shape before it goes.
        if (body->body_) rebuild_compound(*body);
    }
    c.child_index_ = -1;
    c.shape_.reset();
    c.storage_.reset();
}

void PhysicsWorld::build(RigidBody& b) {
    const Transform& t = b.transform();
    b.compound_ = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(b.is_kinematic_ ? 0.0f : 1.0f, nullptr, b.compound_.get());
    info.m_startWorldTransform = to_bt(t.position(), t.rotation());
    b.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody* rb = b.body_.get();
    rb->setUserPointer(&b);
    rb->setUserIndex(tag_body);
    set_cast_layers(*rb, 0);  // no solids yet
    // Gravity is the body's own choice; the world's setting never overwrites it.
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b.is_kinematic_) {
        rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setActivationState(DISABLE_DEACTIVATION);
    }
    b.apply_factors();
    if (!b.is_kinematic_) {
        rb->setLinearVelocity(to_bt(b.early_velocity_));
        rb->setAngularVelocity(to_bt(b.early_angular_velocity_));
    }
    b.early_velocity_ = vec3(0.0f);
    b.early_angular_velocity_ = vec3(0.0f);
    int group = b.is_kinematic_ ? group_kinematic : group_dynamic;
    dynamics_->addRigidBody(rb, group, mask_of(group));
    simulated_[static_cast<std::size_t>(b.list_index_)] = !b.is_kinematic_;
    if (!b.is_kinematic_ && !(b.mass_ > 0.0f && std::isfinite(b.mass_))) {
        log_error("mass {} of '{}' is not positive; the body weighs 1 kg", b.mass_, b.object().path());
    }
    b.apply_mass();
    b.apply_gravity();
    b.awake_ = true;

    // Colliders already in the world below it now belong to it.
    std::vector<Collider*> below;
    b.object().get_components_in_children<Collider>(below, true);
    for (Collider* c : below) {
        if (c->physics_ != this || c->body_ == &b) continue;
        if (nearest_body(c->object()) != &b) continue;
        unbuild(*c);
        make_pending(*c);
    }
}

void PhysicsWorld::unbuild(RigidBody& b) {
    if (!b.body_) return;
    simulated_[static_cast<std::size_t>(b.list_index_)] = 0;
    dynamics_->removeRigidBody(b.body_.get());
    b.body_.reset();
    b.compound_.reset();
    b.shape_dirty_ = false;
    // Its colliders find their place again: static, or in a body further up.
    std::vector<Collider*> members = b.solids_;
    members.insert(members.end(), b.riders_.begin(), b.riders_.end());
    for (Collider* c : members) {
        unbuild(*c);
        make_pending(*c);
    }
    b.solids_.clear();
    b.riders_.clear();
    // Static-only colliders it kept out may now be static.
    std::vector<Collider*> below;
    b.object().get_components_in_children<Collider>(below, true);
    for (Collider* c : below)
        if (c->physics_ == this && !c->in_world()) make_pending(*c);
}

void PhysicsWorld::rebuild_compound(RigidBody& b) {
    b.shape_dirty_ = false;
    btRigidBody* rb = b.body_.get();
    auto compound = std::make_unique<btCompoundShape>();
    for (std::size_t i = 0; i < b.solids_.size(); ++i) {
        Collider& c = *b.solids_[i];
        c.child_index_ = static_cast<int>(i);
        compound->addChildShape(child_pose(c, b), c.shape_.get());
    }
    // Out and back in, so Bullet forgets the pairs and contacts of the old shape.
    dynamics_->removeRigidBody(rb);
    rb->setCollisionShape(compound.get());
    set_cast_layers(*rb, layers_of(b));
    rb->setUserIndex3(-1);  // back in the world with bounds of its own making: the step makes them again
    b.compound_ = std::move(compound);
    b.apply_mass();
    int group = b.is_kinematic_ ? group_kinematic : group_dynamic;
    dynamics_->addRigidBody(rb, group, mask_of(group));
}

btTransform PhysicsWorld::child_pose(const Collider& c, const RigidBody& b) {
    const Transform& body = b.transform();
    quat inverse = glm::inverse(body.rotation());
    vec3 origin = c.transform().transform_point(c.shape_origin());
    return to_bt(inverse * (origin - body.position()), glm::normalize(inverse * c.transform().rotation()));
}

}  // namespace ho
