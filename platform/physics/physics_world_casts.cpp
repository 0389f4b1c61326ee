// Rays and sphere sweeps through the world, nearest hit or every collider hit.
#include "platform/physics/physics_world.h"

#include "platform/physics/bullet_math.h"
#include "platform/physics/bullet_objects.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace ho {

using namespace bullet;

namespace {

using LocalShapeInfo = btCollisionWorld::LocalShapeInfo;

// The collider a hit belongs to, in constant time. A body's compound shape reports the index of the
// child that was hit where a mesh would report its triangle.
Collider* collider_of(const btCollisionObject* object, const LocalShapeInfo* info) {
    // The tag says which type the user pointer holds, so it is read before the cast. An object
    // with neither tag gives null, which the filter turns away.
    switch (object->getUserIndex()) {
        case tag_collider: return static_cast<Collider*>(object->getUserPointer());
        case tag_body: {
            const auto* body = static_cast<const RigidBody*>(object->getUserPointer());
            const auto& solids = body->colliders();
            // rebuild_compound adds the child shapes in the order of the body's solids, so a
            // child's number is also its place in that list. Without shape info the number is -1,
            // which gives null just as one past the end does.
            int child = info ? info->m_triangleIndex : -1;
            return child >= 0 && child < static_cast<int>(solids.size()) ? solids[static_cast<std::size_t>(child)]
                                                                         : nullptr;
        }
        default: return nullptr;
    }
}

int triangle_of(const btCollisionObject* object, const LocalShapeInfo* info) {
    // For a body the index is a child's number, not a triangle's, so it is held back as -1.
    return object->getUserIndex() == tag_collider && info ? info->m_triangleIndex : -1;
}

// Applied twice in a cast: to whole objects through needsCollision, before their shapes are
// tested, and to the single collider in addSingleResult.
struct CastFilter {
    LayerMask layers;
    bool triggers;

    bool admits(const Collider* c) const {
        // With layers 0b101, a collider on layer 2 leaves 0b1 after the shift and passes; one on
        // layer 1 leaves 0b10, whose lowest bit is 0, and fails.
        return c && (triggers || !c->is_trigger()) && ((layers >> c->object().layer()) & 1u) != 0;
    }
    // A body is let through when one of its colliders could be hit; each is judged again when hit.
    // Turning the rest away here matters: a cast that starts inside its own body (the squirrel's
    // ground casts do) would otherwise run the costly penetration solver against it every step.
    bool admits(const btBroadphaseProxy* proxy) const {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const int tag = object->getUserIndex();
        if (tag != tag_collider && tag != tag_body) return false;
        // These are the bits prepare_cast brings up to date; stale ones would drop an object here
        // before its colliders were ever asked.
        if ((cast_layers(*object) & layers) == 0) return false;
        // Only a collider's own object is ever a trigger volume (a ghost without contact response).
        return triggers || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
    }
};

// One hit per collider, the nearest.
struct Candidate {
    Collider* collider;
    // Share of the cast's length covered before the hit, from 0 to 1; to_hit turns it into a
    // distance.
    btScalar fraction;
    btVector3 normal;
    btVector3 point;  // sweeps only; a ray's point follows from its fraction
    int triangle;
};

// A mesh can report several triangles in one cast. If a collider's hits come in at 0.6, 0.4 and
// 0.5, the second replaces the first and the third is dropped. The list stays in order of
// discovery, so to_hits has to sort it.
void keep_nearest(std::vector<Candidate>& found, const Candidate& hit) {
    for (Candidate& c : found) {
        if (c.collider != hit.collider) continue;
        if (hit.fraction < c.fraction) c = hit;
        return;
    }
    found.push_back(hit);
}

btVector3 world_normal(const btCollisionObject* object, const btVector3& normal, bool in_world_space) {
    // A direction takes only the object's rotation; adding its position would bend the normal.
    return in_world_space ? normal : object->getWorldTransform().getBasis() * normal;
}

// With all_hits null, the nearest hit ends up in best; with a list, best stays empty and the list
// is filled instead.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(CastFilter f, std::vector<Candidate>* all) : filter(f), all_hits(all) {}

    // Replaces Bullet's own group and mask test, so the groups that decide which objects collide
    // have no say in casts.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.admits(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world_space) override {
        Collider* c = collider_of(r.m_collisionObject, r.m_localShapeInfo);
        // Handing back the unchanged fraction leaves the ray at its present length, so a refused
        // collider does not hide what lies behind it.
        if (!filter.admits(c)) return m_closestHitFraction;
        Candidate hit{c, r.m_hitFraction, world_normal(r.m_collisionObject, r.m_hitNormalLocal, in_world_space),
                      btVector3(0, 0, 0), triangle_of(r.m_collisionObject, r.m_localShapeInfo)};
        if (all_hits) {
            keep_nearest(*all_hits, hit);
            return m_closestHitFraction;  // stays 1: keep looking
        }
        // No comparison is needed: Bullet drops hits beyond m_closestHitFraction, which shrinks
        // below with each hit taken, so a later one is never farther.
        best = hit;
        // Bullet's hasHit() reads this member; the casts here look at best.collider instead.
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }

    CastFilter filter;
    std::vector<Candidate>* all_hits;
    // A null collider means nothing was hit.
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
        // Despite its name, m_hitPointLocal holds a world position in Bullet's convex sweeps, so
        // unlike the normal it is stored as it is.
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

// `direction` must have unit length, and `length` must be the distance handed to Bullet, as
// fractions are shares of it: 0.25 of a 40 m cast is 10 m. For a sweep that is how far the
// sphere's centre travelled, while the point lies on the surface touched.
RaycastHit to_hit(const Candidate& c, const vec3& origin, const vec3& direction, float length, bool sweep) {
    RaycastHit hit;
    hit.distance = static_cast<float>(c.fraction) * length;
    hit.point = sweep ? to_vec3(c.point) : origin + direction * hit.distance;
    vec3 n = to_vec3(c.normal);
    float n_length = glm::length(n);
    // A zero normal stays zero; dividing it would give NaN.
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
    std::sort(found.begin(), found.end(),
              [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });
    std::vector<RaycastHit> hits;
    hits.reserve(found.size());
    for (const Candidate& c : found) hits.push_back(to_hit(c, origin, direction, length, sweep));
    return hits;
}

}  // namespace

void PhysicsWorld::prepare_cast() {
    flush();
    // seen_layers_ starts at the largest value, so the first cast normally refreshes the layers;
    // later ones pay for it only after a layer change.
    if (Object::layer_change_count() == seen_layers_) return;
    // Solids inside a body have no object of their own; their layers count through layers_of
    // below.
    for (Collider* c : colliders_)
        if (c->own_object_) set_cast_layers(*c->own_object_, layer_bit(c->object().layer()));
    for (RigidBody* b : bodies_)
        if (b->body_) set_cast_layers(*b->body_, layers_of(*b));
    seen_layers_ = Object::layer_change_count();
}

bool PhysicsWorld::admits_hits(float& max_distance, const vec3& origin, float radius) const {
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(max_distance > 0.0f)) return false;
    // An endless cast ends just past the farthest corner of everything in the world: Bullet needs an
    // end point, and a short cast keeps the hit distance exact.
    btVector3 low, high;
    broadphase_->getBroadphaseAabb(low, high);
    // Per axis, the distance to the farther side: from x = 2 in bounds -10 to 10 it is 12, not 8.
    // A result of (2, 3, 6) has length 7, so a radius of 0.5 gives a reach of 8.5.
    vec3 far = glm::max(glm::abs(origin - to_vec3(low)), glm::abs(to_vec3(high) - origin));
    float reach = glm::length(far) + radius + 1.0f;
    // Changed in the caller's variable, which then serves as both the cast's end and the scale of
    // its fractions.
    if (!(max_distance <= reach)) max_distance = reach;
    return std::isfinite(reach);
}

std::optional<RaycastHit> PhysicsWorld::raycast(const vec3& origin, const vec3& direction, float max_distance,
                                                LayerMask layer_mask, QueryTriggers triggers) {
    // Must come before admits_hits, which measures the world's bounds: a collider still pending
    // would not be counted in them.
    prepare_cast();
    float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length) || !admits_hits(max_distance, origin, 0.0f)) return std::nullopt;
    // Only the heading counts: (0, 0, 5) with a maximum of 10 reaches 10 m, not 50.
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
    // Lives on the stack, as Bullet needs the shape only while the sweep runs.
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
