#include "platform/physics/physics_world.h"

#include "platform/physics/bullet_math.h"
#include "platform/physics/bullet_objects.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <limits>

namespace ho {

using namespace bullet;

namespace {

// Bullet brings the bounds of every active object up to date as it steps. A kinematic body the sync
// placed since the last step has them already, made from the same pose and shape, so its turn would
// change nothing in the broadphase; skipping it spares a crowd of creatures a second look at their
// shapes and bounds every step. `placed` is the mark such bodies carry (PhysicsWorld::place).
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
    SteppedWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                 btCollisionConfiguration* configuration, const int& placed)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), placed_(placed) {}

    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            if (!getForceUpdateAllAabbs() && !object->isActive()) continue;
            if (object->isKinematicObject() && object->getUserIndex() == tag_body && object->getUserIndex3() == placed_)
                continue;
            updateSingleAabb(object);
        }
    }

private:
    const int& placed_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The world

PhysicsWorld::PhysicsWorld(World&)
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      ghost_pairs_(std::make_unique<btGhostPairCallback>()),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<SteppedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                               configuration_.get(), placed_mark_)) {
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(ghost_pairs_.get());
    dynamics_->setGravity(to_bt(gravity_));
    // Static geometry is re-placed only when code moves it; the rest of the time its bounds stand.
    dynamics_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
    // Components outliving the world let go of it; their Bullet objects go first.
    while (!colliders_.empty()) remove(*colliders_.back());
    while (!bodies_.empty()) remove(*bodies_.back());
}

void PhysicsWorld::set_gravity(const vec3& gravity) {
    gravity_ = gravity;
    dynamics_->setGravity(to_bt(gravity));
    for (RigidBody* b : bodies_)
        if (b->body_) b->apply_gravity();
}

std::size_t PhysicsWorld::collider_count() {
    flush();
    return static_cast<std::size_t>(
        std::count_if(colliders_.begin(), colliders_.end(), [](const Collider* c) { return c->in_world(); }));
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::add(Collider& c) {
    if (c.physics_) return;
    c.physics_ = this;
    c.list_index_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    collider_transforms_.push_back(&c.transform());
    c.transform().watch_changes();
    make_pending(c);
}

void PhysicsWorld::remove(Collider& c) {
    if (c.physics_ != this) return;
    end_overlaps(c);
    unbuild(c);
    if (c.pending_) {
        std::erase(pending_colliders_, &c);
        c.pending_ = false;
    }
    auto index = static_cast<std::size_t>(c.list_index_);
    colliders_[index] = colliders_.back();
    collider_transforms_[index] = collider_transforms_.back();
    colliders_[index]->list_index_ = static_cast<int>(index);
    colliders_.pop_back();
    collider_transforms_.pop_back();
    c.list_index_ = -1;
    c.physics_ = nullptr;
}

void PhysicsWorld::rebuild(Collider& c) {
    if (c.physics_ != this) return;
    unbuild(c);
    make_pending(c);
}

void PhysicsWorld::make_pending(Collider& c) {
    if (c.pending_) return;
    c.pending_ = true;
    pending_colliders_.push_back(&c);
}

void PhysicsWorld::add(RigidBody& b) {
    if (b.physics_) return;
    b.physics_ = this;
    b.registered_ = true;
    b.list_index_ = static_cast<int>(bodies_.size());
    bodies_.push_back(&b);
    simulated_.push_back(0);
    b.transform().watch_changes();
    b.pending_ = true;
    pending_bodies_.push_back(&b);
}

void PhysicsWorld::remove(RigidBody& b) {
    if (b.physics_ != this) return;
    // Unregistered first, so its colliders look past it for their new place.
    b.registered_ = false;
    unbuild(b);
    if (b.pending_) {
        std::erase(pending_bodies_, &b);
        b.pending_ = false;
    }
    auto index = static_cast<std::size_t>(b.list_index_);
    bodies_[index] = bodies_.back();
    simulated_[index] = simulated_.back();
    bodies_[index]->list_index_ = static_cast<int>(index);
    bodies_.pop_back();
    simulated_.pop_back();
    b.list_index_ = -1;
    b.physics_ = nullptr;
}

void PhysicsWorld::rebuild(RigidBody& b) {
    if (b.physics_ != this) return;
    unbuild(b);
    if (!b.pending_) {
        b.pending_ = true;
        pending_bodies_.push_back(&b);
    }
}

RigidBody* PhysicsWorld::nearest_body(const Object& object) const {
    for (const Object* o = &object; o; o = o->parent())
        for (const auto& component : o->components())
            if (auto* body = dynamic_cast<RigidBody*>(component.get());
                body && body->registered_ && body->physics_ == this)
                return body;
    return nullptr;
}

int PhysicsWorld::group_of(const Collider& c) const {
    if (c.is_trigger_) return c.body_ ? group_body_trigger : group_static_trigger;
    if (!c.body_) return group_static;
    return c.body_->is_kinematic_ ? group_kinematic : group_dynamic;
}

void PhysicsWorld::begin_frame() { sync_transforms(); }

void PhysicsWorld::physics_step(float step) {
    sync_transforms();
    forget_trigger_contacts();
    dynamics_->stepSimulation(step, 0, step);
    // Bodies placed from now on are placed for the next step (marks stay non-negative; Bullet's
    // own default is -1).
    placed_mark_ = placed_mark_ == std::numeric_limits<int>::max() ? 0 : placed_mark_ + 1;
    write_back();
    find_overlaps();
    dispatch(events_);
}

}  // namespace ho
