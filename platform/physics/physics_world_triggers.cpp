// Trigger overlaps read from the step's contacts, compared with the last step's, and handed to
// the components of both sides as enter, stay and exit.
#include "platform/physics/physics_world.h"

#include "platform/physics/bullet_math.h"
#include "platform/physics/bullet_objects.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace ho {

using namespace bullet;

namespace {

bool overlap_less(const Collider* a1, const Collider* a2, const Collider* b1, const Collider* b2) {
    if (a1 != b1) return made_before(a1, b1);
    return made_before(a2, b2);
}

}  // namespace

void PhysicsWorld::collect_overlaps(Collider& trigger, btCollisionObject& other, btPersistentManifold& manifold) {
    bool other_first = manifold.getBody0() == &other;
    for (int k = 0; k < manifold.getNumContacts(); ++k) {
        const btManifoldPoint& point = manifold.getContactPoint(k);
        // Bullet keeps contacts a little past touching; only a real overlap counts.
        if (point.getDistance() >= 0) continue;
        Collider* c = nullptr;
        if (other.getUserIndex() == tag_collider) {
            c = static_cast<Collider*>(other.getUserPointer());
        } else if (other.getUserIndex() == tag_body) {
            const auto& solids = static_cast<RigidBody*>(other.getUserPointer())->solids_;
            int child = other_first ? point.m_index0 : point.m_index1;
            if (child >= 0 && child < static_cast<int>(solids.size())) c = solids[static_cast<std::size_t>(child)];
        }
        if (!c || c == &trigger || (c->body_ && c->body_ == trigger.body_)) continue;
        Overlap overlap{&trigger, c};
        // Two volumes find each other from both sides; one order names the pair.
        if (c->is_trigger_ && made_before(c, &trigger)) overlap = {c, &trigger};
        found_.push_back(overlap);
        if (other.getUserIndex() == tag_collider) return;  // one contact says it all
    }
}

// A volume needs this step's contacts only. Kept ones can outlive the overlap: against a mesh or a
// height field a contact is renewed only while a triangle is near, and one pushed out through the
// far side of the surface reads deeper the farther it goes, so a body carried away by a teleport
// would stay "inside" for ever.
void PhysicsWorld::forget_trigger_contacts() {
    btOverlappingPairCache* pairs = dynamics_->getPairCache();
    btManifoldArray manifolds;
    for (Collider* trigger : triggers_) {
        auto* ghost = static_cast<btGhostObject*>(trigger->own_object_.get());
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btBroadphasePair* pair =
                pairs->findPair(ghost->getBroadphaseHandle(), ghost->getOverlappingObject(i)->getBroadphaseHandle());
            if (!pair || !pair->m_algorithm) continue;
            manifolds.resize(0);
            pair->m_algorithm->getAllContactManifolds(manifolds);
            for (int m = 0; m < manifolds.size(); ++m) manifolds[m]->clearManifold();
        }
    }
}

void PhysicsWorld::find_overlaps() {
    found_.clear();
    btOverlappingPairCache* pairs = dynamics_->getPairCache();
    btManifoldArray manifolds;
    for (Collider* trigger : triggers_) {
        auto* ghost = static_cast<btGhostObject*>(trigger->own_object_.get());
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            // The world's narrowphase already ran on this pair during the step; read its contacts.
            btBroadphasePair* pair = pairs->findPair(ghost->getBroadphaseHandle(), other->getBroadphaseHandle());
            if (!pair || !pair->m_algorithm) continue;
            manifolds.resize(0);
            pair->m_algorithm->getAllContactManifolds(manifolds);
            for (int m = 0; m < manifolds.size(); ++m) collect_overlaps(*trigger, *other, *manifolds[m]);
        }
    }
    auto less = [](const Overlap& a, const Overlap& b) { return overlap_less(a.first, a.second, b.first, b.second); };
    std::sort(found_.begin(), found_.end(), less);
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());

    // Exits of colliders that left since the last step go first.
    events_.clear();
    events_.swap(queued_exits_);
    std::size_t i = 0, j = 0;
    while (i < overlaps_.size() || j < found_.size()) {
        if (j == found_.size() || (i < overlaps_.size() && less(overlaps_[i], found_[j]))) {
            events_.push_back(event(TriggerKind::exit, *overlaps_[i].first, *overlaps_[i].second));
            ++i;
        } else if (i == overlaps_.size() || less(found_[j], overlaps_[i])) {
            events_.push_back(event(TriggerKind::enter, *found_[j].first, *found_[j].second));
            ++j;
        } else {
            events_.push_back(event(TriggerKind::stay, *found_[j].first, *found_[j].second));
            ++i;
            ++j;
        }
    }
    for (const Overlap& o : overlaps_) o.first->overlap_count_ = o.second->overlap_count_ = 0;
    overlaps_.swap(found_);
    for (const Overlap& o : overlaps_) {
        ++o.first->overlap_count_;
        ++o.second->overlap_count_;
    }
}

void PhysicsWorld::end_overlaps(Collider& c) {
    if (c.overlap_count_ == 0) return;
    std::erase_if(overlaps_, [&](const Overlap& o) {
        if (o.first != &c && o.second != &c) return false;
        queued_exits_.push_back(event(TriggerKind::exit, *o.first, *o.second));
        Collider* other = o.first == &c ? o.second : o.first;
        --other->overlap_count_;
        return true;
    });
    c.overlap_count_ = 0;
}

PhysicsWorld::TriggerEvent PhysicsWorld::event(TriggerKind kind, Collider& first, Collider& second) {
    auto body_object = [](Collider& c) -> Object* {
        return c.body_ && &c.body_->object() != &c.object() ? &c.body_->object() : nullptr;
    };
    return {kind, &first, &second, body_object(first), body_object(second)};
}

void PhysicsWorld::dispatch(std::vector<TriggerEvent>& events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        TriggerEvent& e = events[i];
        Collider* first = e.first.get();
        Collider* second = e.second.get();
        // A collider destroyed since the step has nothing left to report.
        if (!first || !second) continue;
        // One that left during an earlier callback has its exit on the way instead.
        if (e.kind != TriggerKind::exit && (first->physics_ != this || second->physics_ != this)) continue;
        deliver(e.kind, *first, e.first_body.get(), *second);
        deliver(e.kind, *second, e.second_body.get(), *first);
    }
    events.clear();
}

void PhysicsWorld::deliver(TriggerKind kind, Collider& self, Object* body_object, Collider& other) {
    Object* receivers[2] = {&self.object(), body_object};
    for (Object* receiver : receivers) {
        if (!receiver) continue;
        // By index, re-reading the count: a callback may add components.
        for (std::size_t i = 0; i < receiver->components().size(); ++i) {
            if (!receiver->active_in_hierarchy() || receiver->destroy_pending()) break;
            Component& component = *receiver->components()[i];
            if (!component.enabled()) continue;
            switch (kind) {
                case TriggerKind::enter: component.on_trigger_enter(other); break;
                case TriggerKind::stay: component.on_trigger_stay(other); break;
                case TriggerKind::exit: component.on_trigger_exit(other); break;
            }
        }
    }
}

}  // namespace ho
