// Transforms moved by code written into the world before a step, and the simulation's moves
// written back into the transforms after it.
#include "platform/physics/physics_world.h"

#include "platform/physics/bullet_math.h"
#include "platform/physics/bullet_objects.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace ho {

using namespace bullet;

void PhysicsWorld::place(Collider& c) {
    btCollisionObject* object = c.own_object_.get();
    btTransform pose = collider_pose(c, c.shape_origin());
    if (bullet::same_place(object->getWorldTransform(), pose)) return;
    // Bodies resting on what moves away, or in the way of where it lands, must notice; so must
    // bodies asleep in a trigger volume that moves (its pair is looked at only if one side is awake).
    bool wakes = !c.body_;
    if (wakes) wake_bodies_around(*object);
    object->setWorldTransform(pose);
    dynamics_->updateSingleAabb(object);
    if (wakes) wake_bodies_around(*object);
}

void PhysicsWorld::place_in_body(Collider& c) {
    RigidBody& b = *c.body_;
    if (!b.body_ || c.child_index_ < 0 || c.child_index_ >= b.compound_->getNumChildShapes()) return;
    btTransform pose = child_pose(c, b);
    if (bullet::same_place(b.compound_->getChildTransform(c.child_index_), pose)) return;
    b.compound_->updateChildTransform(c.child_index_, pose, true);
    b.apply_mass();
    dynamics_->updateSingleAabb(b.body_.get());
}

void PhysicsWorld::sync_transforms() {
    flush();
    changed_colliders_.clear();
    // No collider or body moved since the last look (the simulation's own moves are cleared as it
    // writes them back): most steps of a level, whose thousands of colliders stand still.
    if (Transform::watched_change_count() == seen_changes_) return;
    // Colliders first: placing a body clears its transform's flag, which its colliders may share.
    find_moved_colliders();
    place_moved_bodies();
    place_moved_colliders();
    flush();
    seen_changes_ = Transform::watched_change_count();
}

void PhysicsWorld::find_moved_colliders() {
    // Most frames nothing static moved; the flags are read straight from the transforms. A body's
    // fixed solids have none listed here.
    for (std::size_t i = 0; i < collider_transforms_.size(); ++i) {
        const Transform* t = collider_transforms_[i];
        if (t && t->has_changed() && colliders_[i]->shape_) changed_colliders_.push_back(colliders_[i]);
    }
}

void PhysicsWorld::place_moved_bodies() {
    bool rescaled = false;
    for (RigidBody* b : bodies_) {
        if (!b->body_) continue;
        Transform& t = b->transform();
        if (!t.has_changed()) continue;
        // Rescaled: its fixed solids are looked at with the other moved colliders, and rebuilt.
        if (b->fixed_solids_ > 0 && t.lossy_scale() != b->fixed_solids_scale_) {
            for (Collider* c : b->solids_)
                if (c->fixed_in_body_) changed_colliders_.push_back(c);
            rescaled = true;
        }
        place(*b);
        t.clear_changed();
    }
    // In the order of the scan, as if it had found them.
    if (rescaled)
        std::sort(changed_colliders_.begin(), changed_colliders_.end(),
                  [](const Collider* a, const Collider* b) { return a->list_index_ < b->list_index_; });
}

void PhysicsWorld::place(RigidBody& b) {
    btRigidBody* rb = b.body_.get();
    btTransform pose = to_bt(b.transform().position(), b.transform().rotation());
    if (bullet::same_place(rb->getWorldTransform(), pose)) return;
    rb->setWorldTransform(pose);
    // A kinematic body keeps its last pose as the start of this step's motion; a dynamic one is
    // teleported, velocity and all.
    if (!b.is_kinematic_) {
        rb->setInterpolationWorldTransform(pose);
        rb->activate(true);
    }
    dynamics_->updateSingleAabb(rb);
    if (b.is_kinematic_) rb->setUserIndex3(placed_mark_);
}

void PhysicsWorld::place_moved_colliders() {
    for (Collider* c : changed_colliders_) {
        if (!c->shape_) continue;  // taken out by an earlier entry
        // Moved under another body (or out from under one), or resized: built afresh.
        if (nearest_body(c->object()) != c->body_ || c->transform().lossy_scale() != c->built_scale_) {
            unbuild(*c);
            make_pending(*c);
            continue;
        }
        if (c->own_object_)
            place(*c);
        else
            place_in_body(*c);
    }
    // After all of them: several components may share one transform.
    for (Collider* c : changed_colliders_) c->transform().clear_changed();
}

namespace {

// A watched transform under `object` that a body's move changed and did not clear: a nested body,
// say, which the next sync must move along.
bool watched_change_below(const Object& object) {
    for (const Object* child : object.children())
        if ((child->transform().watched() && child->transform().has_changed()) || watched_change_below(*child))
            return true;
    return false;
}

}  // namespace

void PhysicsWorld::write_back() {
    // The moves written here are cleared as they are made; if nothing else had moved since the
    // last look, and the moves left nothing under the bodies to move along, none has after this.
    bool nothing_else_moved = Transform::watched_change_count() == seen_changes_;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        // Read from the list: a crowd of kinematic creatures is passed over without a look at each.
        if (!simulated_[i]) continue;
        RigidBody* b = bodies_[i];
        btRigidBody* rb = b->body_.get();
        // The step that puts a body to sleep still moved it.
        bool active = rb->isActive();
        if (!active && !b->awake_) continue;
        b->awake_ = active;
        const btTransform& pose = rb->getWorldTransform();
        Transform& t = b->transform();
        t.set_position_and_rotation(to_vec3(pose.getOrigin()), to_quat(pose.getRotation()));
        // Moved by the simulation, not by code: nothing to teleport at the next sync.
        t.clear_changed();
        for (Collider* c : b->solids_) c->transform().clear_changed();
        for (Collider* c : b->riders_) {
            place(*c);
            c->transform().clear_changed();
        }
        if (nothing_else_moved && watched_change_below(b->object())) nothing_else_moved = false;
    }
    if (nothing_else_moved) seen_changes_ = Transform::watched_change_count();
}

}  // namespace ho
