#pragma once
// What the physics world's Bullet objects carry for it: their broadphase group, what their user
// pointer points at, the layers they can be hit on. Internal to the physics layer.

#include "platform/core/object.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace ho::bullet {

// Broadphase groups. Bullet looks at a pair only when each side's group is in the other's mask: static
// things never pair with static things, and kinematic bodies pass through static geometry.
enum : int {
    group_static = 1 << 0,
    group_static_trigger = 1 << 1,
    group_kinematic = 1 << 2,
    group_dynamic = 1 << 3,
    group_body_trigger = 1 << 4,  // a trigger volume riding on a body
};

inline int mask_of(int group) {
    switch (group) {
        case group_static: return group_dynamic | group_body_trigger;
        case group_static_trigger: return group_dynamic | group_kinematic | group_body_trigger;
        case group_kinematic: return group_dynamic | group_static_trigger | group_body_trigger;
        default: return -1;
    }
}

// What a Bullet object's user pointer points at; the index says which.
enum : int { tag_collider = 1, tag_body = 2 };

// The layers a Bullet object can be hit on, kept on the object itself: a ray passing a crowd of
// bodies then reads each one's own line, not its colliders and their objects (PhysicsWorld keeps
// them up to date as layers change).
inline void set_cast_layers(btCollisionObject& object, LayerMask layers) {
    object.setUserIndex2(static_cast<int>(layers));
}
inline LayerMask cast_layers(const btCollisionObject& object) { return static_cast<LayerMask>(object.getUserIndex2()); }

// A body's shape is made of its solid colliders: it can be hit on any of their layers.
inline LayerMask layers_of(const RigidBody& body) {
    LayerMask layers = 0;
    for (const Collider* c : body.colliders()) layers |= layer_bit(c->object().layer());
    return layers;
}

inline bool made_before(const Collider* a, const Collider* b) { return a->serial() < b->serial(); }

inline btTransform collider_pose(const Collider& c, const vec3& origin) {
    return to_bt(c.transform().transform_point(origin), c.transform().rotation());
}

}  // namespace ho::bullet
