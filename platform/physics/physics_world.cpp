#include "platform/physics/physics_world.h"

#include "platform/core/log.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace ho {

using bullet::to_bt;
using bullet::to_quat;
using bullet::to_vec3;

namespace {

// Broadphase groups. Bullet looks at a pair only when each side's group is in the other's mask: static
// things never pair with static things, and kinematic bodies pass through static geometry.
enum : int {
    group_static = 1 << 0,
    group_static_trigger = 1 << 1,
    group_kinematic = 1 << 2,
    group_dynamic = 1 << 3,
    group_body_trigger = 1 << 4,  // a trigger volume riding on a body
};

int mask_of(int group) {
    switch (group) {
        case group_static: return group_dynamic | group_body_trigger;
        case group_static_trigger: return group_dynamic | group_kinematic | group_body_trigger;
        case group_kinematic: return group_dynamic | group_static_trigger | group_body_trigger;
        default: return -1;
    }
}

// What a Bullet object's user pointer points at; the index says which.
enum : int { tag_collider = 1, tag_body = 2 };

using LocalShapeInfo = btCollisionWorld::LocalShapeInfo;

// The collider a hit belongs to, in constant time. A body's compound shape reports the index of the
// child that was hit where a mesh would report its triangle.
Collider* collider_of(const btCollisionObject* object, const LocalShapeInfo* info) {
    switch (object->getUserIndex()) {
        case tag_collider: return static_cast<Collider*>(object->getUserPointer());
        case tag_body: {
            const auto* body = static_cast<const RigidBody*>(object->getUserPointer());
            const auto& solids = body->colliders();
            int child = info ? info->m_triangleIndex : -1;
            return child >= 0 && child < static_cast<int>(solids.size()) ? solids[static_cast<std::size_t>(child)] : nullptr;
        }
        default: return nullptr;
    }
}

int triangle_of(const btCollisionObject* object, const LocalShapeInfo* info) {
    return object->getUserIndex() == tag_collider && info ? info->m_triangleIndex : -1;
}

// The layers a Bullet object can be hit on, kept on the object itself: a ray passing a crowd of
// bodies then reads each one's own line, not its colliders and their objects (PhysicsWorld keeps
// them up to date as layers change).
void set_cast_layers(btCollisionObject& object, LayerMask layers) { object.setUserIndex2(static_cast<int>(layers)); }
LayerMask cast_layers(const btCollisionObject& object) { return static_cast<LayerMask>(object.getUserIndex2()); }

// A body's shape is made of its solid colliders: it can be hit on any of their layers.
LayerMask layers_of(const RigidBody& body) {
    LayerMask layers = 0;
    for (const Collider* c : body.colliders()) layers |= layer_bit(c->object().layer());
    return layers;
}

struct CastFilter {
    LayerMask layers;
    bool triggers;

    bool admits(const Collider* c) const {
        return c && (triggers || !c->is_trigger()) && ((layers >> c->object().layer()) & 1u) != 0;
    }
    // A body is let through when one of its colliders could be hit; each is judged again when hit.
    // Turning the rest away here matters: a cast that starts inside its own body (the squirrel's
    // ground casts do) would otherwise run the costly penetration solver against it every step.
    bool admits(const btBroadphaseProxy* proxy) const {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const int tag = object->getUserIndex();
        if (tag != tag_collider && tag != tag_body) return false;
        if ((cast_layers(*object) & layers) == 0) return false;
        // Only a collider's own object is ever a trigger volume (a ghost without contact response).
        return triggers || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
    }
};

// One hit per collider, the nearest.
struct Candidate {
    Collider* collider;
    btScalar fraction;
    btVector3 normal;
    btVector3 point;  // sweeps only; a ray's point follows from its fraction
    int triangle;
};

void keep_nearest(std::vector<Candidate>& found, const Candidate& hit) {
    for (Candidate& c : found) {
        if (c.collider != hit.collider) continue;
        if (hit.fraction < c.fraction) c = hit;
        return;
    }
    found.push_back(hit);
}

btVector3 world_normal(const btCollisionObject* object, const btVector3& normal, bool in_world_space) {
    return in_world_space ? normal : object->getWorldTransform().getBasis() * normal;
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(CastFilter f, std::vector<Candidate>* all) : filter(f), all_hits(all) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.admits(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world_space) override {
        Collider* c = collider_of(r.m_collisionObject, r.m_localShapeInfo);
        if (!filter.admits(c)) return m_closestHitFraction;
        Candidate hit{c, r.m_hitFraction, world_normal(r.m_collisionObject, r.m_hitNormalLocal, in_world_space),
                      btVector3(0, 0, 0), triangle_of(r.m_collisionObject, r.m_localShapeInfo)};
        if (all_hits) {
            keep_nearest(*all_hits, hit);
            return m_closestHitFraction;  // stays 1: keep looking
        }
        best = hit;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }

    CastFilter filter;
    std::vector<Candidate>* all_hits;
    Candidate best{nullptr, 1, btVector3(0, 0, 0), btVector3(0, 0, 0), -1};
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(CastFilter f, std::vector<Candidate>* all) : filter(f), all_hits(all) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.admits(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world_space) override {
        // Overlapping at the start: no surface was reached on the way.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        Collider* c = collider_of(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!filter.admits(c)) return m_closestHitFraction;
        Candidate hit{c, r.m_hitFraction, world_normal(r.m_hitCollisionObject, r.m_hitNormalLocal, in_world_space),
                      r.m_hitPointLocal, triangle_of(r.m_hitCollisionObject, r.m_localShapeInfo)};
        if (all_hits) {
            keep_nearest(*all_hits, hit);
            return m_closestHitFraction;
        }
        best = hit;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }

    CastFilter filter;
    std::vector<Candidate>* all_hits;
    Candidate best{nullptr, 1, btVector3(0, 0, 0), btVector3(0, 0, 0), -1};
};

RaycastHit to_hit(const Candidate& c, const vec3& origin, const vec3& direction, float length, bool sweep) {
    RaycastHit hit;
    hit.distance = static_cast<float>(c.fraction) * length;
    hit.point = sweep ? to_vec3(c.point) : origin + direction * hit.distance;
    vec3 n = to_vec3(c.normal);
    float n_length = glm::length(n);
    if (n_length > 0.0f) n /= n_length;
    // Bullet may hand back the far side's normal (a triangle seen from behind); the game wants the
    // surface that faces the cast.
    if (glm::dot(n, direction) > 0.0f) n = -n;
    hit.normal = n;
    hit.collider = c.collider;
    hit.object = &c.collider->object();
    hit.triangle_index = c.triangle;
    return hit;
}

std::vector<RaycastHit> to_hits(std::vector<Candidate>& found, const vec3& origin, const vec3& direction, float length,
                                bool sweep) {
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });
    std::vector<RaycastHit> hits;
    hits.reserve(found.size());
    for (const Candidate& c : found) hits.push_back(to_hit(c, origin, direction, length, sweep));
    return hits;
}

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

bool made_before(const Collider* a, const Collider* b) { return a->serial() < b->serial(); }

bool overlap_less(const Collider* a1, const Collider* a2, const Collider* b1, const Collider* b2) {
    if (a1 != b1) return made_before(a1, b1);
    return made_before(a2, b2);
}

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
      dynamics_(std::make_unique<SteppedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get(),
                                               placed_mark_)) {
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
            if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && body->registered_ && body->physics_ == this)
                return body;
    return nullptr;
}

int PhysicsWorld::group_of(const Collider& c) const {
    if (c.is_trigger_) return c.body_ ? group_body_trigger : group_static_trigger;
    if (!c.body_) return group_static;
    return c.body_->is_kinematic_ ? group_kinematic : group_dynamic;
}

// ---------------------------------------------------------------------------------------------
// Building Bullet objects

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

void PhysicsWorld::prepare_cast() {
    flush();
    if (Object::layer_change_count() == seen_layers_) return;
    for (Collider* c : colliders_)
        if (c->own_object_) set_cast_layers(*c->own_object_, layer_bit(c->object().layer()));
    for (RigidBody* b : bodies_)
        if (b->body_) set_cast_layers(*b->body_, layers_of(*b));
    seen_layers_ = Object::layer_change_count();
}

namespace {

btTransform collider_pose(const Collider& c, const vec3& origin) {
    return to_bt(c.transform().transform_point(origin), c.transform().rotation());
}

}  // namespace

void PhysicsWorld::build(Collider& c) {
    RigidBody* body = nearest_body(c.object());
    if (body && c.static_only()) {
        log_error("'{}' has static-only geometry (a mesh or heightfield) inside the body of '{}'; it takes no part "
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

// ---------------------------------------------------------------------------------------------
// Transforms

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
        if ((child->transform().watched() && child->transform().has_changed()) || watched_change_below(*child)) return true;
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

// ---------------------------------------------------------------------------------------------
// Triggers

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
            btBroadphasePair* pair = pairs->findPair(ghost->getBroadphaseHandle(), ghost->getOverlappingObject(i)->getBroadphaseHandle());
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

// ---------------------------------------------------------------------------------------------
// Casts

bool PhysicsWorld::admits_hits(float& max_distance, const vec3& origin, float radius) const {
    if (!(max_distance > 0.0f)) return false;
    // An endless cast ends just past the farthest corner of everything in the world: Bullet needs an
    // end point, and a short cast keeps the hit distance exact.
    btVector3 low, high;
    broadphase_->getBroadphaseAabb(low, high);
    vec3 far = glm::max(glm::abs(origin - to_vec3(low)), glm::abs(to_vec3(high) - origin));
    float reach = glm::length(far) + radius + 1.0f;
    if (!(max_distance <= reach)) max_distance = reach;
    return std::isfinite(reach);
}

std::optional<RaycastHit> PhysicsWorld::raycast(const vec3& origin, const vec3& direction, float max_distance,
                                                LayerMask layer_mask, QueryTriggers triggers) {
    prepare_cast();
    float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length) || !admits_hits(max_distance, origin, 0.0f)) return std::nullopt;
    vec3 dir = direction / length;
    RayCallback callback({layer_mask, triggers == QueryTriggers::collide}, nullptr);
    dynamics_->rayTest(to_bt(origin), to_bt(origin + dir * max_distance), callback);
    if (!callback.best.collider) return std::nullopt;
    return to_hit(callback.best, origin, dir, max_distance, false);
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(const vec3& origin, const vec3& direction, float max_distance,
                                                  LayerMask layer_mask, QueryTriggers triggers) {
    prepare_cast();
    float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length) || !admits_hits(max_distance, origin, 0.0f)) return {};
    vec3 dir = direction / length;
    std::vector<Candidate> found;
    RayCallback callback({layer_mask, triggers == QueryTriggers::collide}, &found);
    dynamics_->rayTest(to_bt(origin), to_bt(origin + dir * max_distance), callback);
    return to_hits(found, origin, dir, max_distance, false);
}

std::optional<RaycastHit> PhysicsWorld::spherecast(const vec3& origin, float radius, const vec3& direction,
                                                   float max_distance, LayerMask layer_mask, QueryTriggers triggers) {
    prepare_cast();
    float length = glm::length(direction);
    if (!(radius > 0.0f) || !(length > 0.0f) || !std::isfinite(length) || !admits_hits(max_distance, origin, radius))
        return std::nullopt;
    vec3 dir = direction / length;
    btSphereShape sphere(radius);
    SweepCallback callback({layer_mask, triggers == QueryTriggers::collide}, nullptr);
    btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * max_distance));
    dynamics_->convexSweepTest(&sphere, from, to, callback);
    if (!callback.best.collider) return std::nullopt;
    return to_hit(callback.best, origin, dir, max_distance, true);
}

std::vector<RaycastHit> PhysicsWorld::spherecast_all(const vec3& origin, float radius, const vec3& direction,
                                                     float max_distance, LayerMask layer_mask, QueryTriggers triggers) {
    prepare_cast();
    float length = glm::length(direction);
    if (!(radius > 0.0f) || !(length > 0.0f) || !std::isfinite(length) || !admits_hits(max_distance, origin, radius))
        return {};
    vec3 dir = direction / length;
    btSphereShape sphere(radius);
    std::vector<Candidate> found;
    SweepCallback callback({layer_mask, triggers == QueryTriggers::collide}, &found);
    btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * max_distance));
    dynamics_->convexSweepTest(&sphere, from, to, callback);
    return to_hits(found, origin, dir, max_distance, true);
}

}  // namespace ho
