#pragma once
// The simulation of the loaded scenes: one Bullet world, gravity -9.81 m/s^2 along Y, advanced by
// exactly one fixed step per physics step of the frame. Reached as `PhysicsWorld::of(world)`.
//
// Each physics step:
//   1. colliders and bodies enabled since the last step enter the world;
//   2. transforms moved by code are written into the world (teleports; kinematic bodies move there);
//   3. the world advances one step;
//   4. dynamic bodies write their poses into their transforms;
//   5. trigger overlaps are compared with the last step's, and enter / stay / exit go to the
//      components of both objects, after the step, so a callback may destroy or deactivate anything.
//
// Triggers. A pair overlaps when a trigger volume and another collider touch and at least one of them
// moves with a RigidBody; colliders of one body never pair. The first step of an overlap sends enter,
// each later step stay, the step after it ends exit. Each call goes to every enabled component of
// the collider's object (and of its body's object, if that is another one) while that object is
// active; each receives the other collider.
//   A collider that is disabled, or whose object is deactivated, leaves its overlaps: exit comes at
//   the next physics step, to whichever side is still running (an inactive object hears nothing). A
//   destroyed collider leaves without an exit to anyone, as there is nothing left to name; keep a
//   Ref<Collider> if you must notice.
//
// Static geometry that code moves, or that leaves the world, wakes the sleeping bodies around it, so
// nothing is left resting on a branch that is gone.
//
// Casts see the world as the last physics step left it, plus every move made before the current
// frame began, plus every collider enabled until now; sync_transforms() makes moves made since the
// frame began visible at once (checking every transform before every cast would cost more than the
// cast). A destroyed object's colliders are hit until the end of the frame, when it goes. Rays meet
// flat faces exactly and round shapes to within a few millimetres; box edges are rounded by Bullet's
// 4 cm collision margin. Casts and everything else here are for the main thread only: Bullet is not
// thread-safe.

#include "platform/core/world.h"
#include "platform/physics/physics_types.h"

#include <memory>
#include <optional>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btPersistentManifold;
class btTransform;

namespace ho {

class Collider;
class RigidBody;

class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& of(World& world) { return world.service<PhysicsWorld>(); }

    vec3 gravity() const { return gravity_; }
    void set_gravity(const vec3& gravity);

    // ---- casts: closest hit, or every hit (one per collider) nearest first ----
    std::optional<RaycastHit> raycast(const vec3& origin, const vec3& direction, float max_distance = infinite_distance,
                                      LayerMask layer_mask = default_raycast_layers,
                                      QueryTriggers triggers = QueryTriggers::collide);
    std::vector<RaycastHit> raycast_all(const vec3& origin, const vec3& direction, float max_distance = infinite_distance,
                                        LayerMask layer_mask = default_raycast_layers,
                                        QueryTriggers triggers = QueryTriggers::collide);
    // A sphere of `radius` swept from `origin`. Colliders the sphere already overlaps at its start are
    // not reported.
    std::optional<RaycastHit> spherecast(const vec3& origin, float radius, const vec3& direction,
                                         float max_distance = infinite_distance,
                                         LayerMask layer_mask = default_raycast_layers,
                                         QueryTriggers triggers = QueryTriggers::collide);
    std::vector<RaycastHit> spherecast_all(const vec3& origin, float radius, const vec3& direction,
                                           float max_distance = infinite_distance,
                                           LayerMask layer_mask = default_raycast_layers,
                                           QueryTriggers triggers = QueryTriggers::collide);

    // Brings newly enabled colliders and transforms moved by code into the world now.
    void sync_transforms();

    // Colliders in the world now (after bringing in the newly enabled ones).
    std::size_t collider_count();
    // For tools and measurements; do not add or remove objects behind the layer's back.
    btDiscreteDynamicsWorld& bullet_world() { return *dynamics_; }

    // Subsystem
    void begin_frame() override;
    void physics_step(float step) override;

private:
    friend class Collider;
    friend class RigidBody;

    enum class TriggerKind { enter, stay, exit };
    struct Overlap {
        Collider* first;  // always a trigger volume
        Collider* second;
        bool operator==(const Overlap&) const = default;
    };
    struct TriggerEvent {
        TriggerKind kind;
        Ref<Collider> first;
        Ref<Collider> second;
        // The objects of the bodies they rode on when the event arose, if not their own: a collider
        // that left its body has no body any more, yet that body's object heard it enter.
        Ref<Object> first_body;
        Ref<Object> second_body;
    };

    // registration, called by the components
    void add(Collider& collider);
    void remove(Collider& collider);
    void rebuild(Collider& collider);
    void add(RigidBody& body);
    void remove(RigidBody& body);
    void rebuild(RigidBody& body);

    void flush();
    // Before a cast: everything built, and the layers its filter reads as the objects have them now.
    void prepare_cast();
    void build(Collider& collider);
    void unbuild(Collider& collider);
    void make_pending(Collider& collider);
    void build(RigidBody& body);
    void unbuild(RigidBody& body);
    void rebuild_compound(RigidBody& body);
    static btTransform child_pose(const Collider& collider, const RigidBody& body);
    void place(Collider& collider);
    void place(RigidBody& body);
    void fix_in_body(Collider& collider, RigidBody& body);
    void find_moved_colliders();
    void place_moved_bodies();
    void place_moved_colliders();
    void wake_bodies_around(const btCollisionObject& object);
    void place_in_body(Collider& collider);
    RigidBody* nearest_body(const Object& object) const;
    int group_of(const Collider& collider) const;

    void write_back();
    void forget_trigger_contacts();
    void find_overlaps();
    void collect_overlaps(Collider& trigger, btCollisionObject& other, btPersistentManifold& manifold);
    void end_overlaps(Collider& collider);
    static TriggerEvent event(TriggerKind kind, Collider& first, Collider& second);
    void dispatch(std::vector<TriggerEvent>& events);
    void deliver(TriggerKind kind, Collider& self, Object* body_object, Collider& other);
    bool admits_hits(float& max_distance, const vec3& origin, float radius) const;

    vec3 gravity_{0.0f, -9.81f, 0.0f};
    // What kinematic bodies placed since the last step carry, so the step does not place them again.
    // Declared before the Bullet world, which reads it.
    int placed_mark_ = 0;
    std::unique_ptr<btCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    // Outlives the broadphase, whose pair cache calls it.
    std::unique_ptr<btGhostPairCallback> ghost_pairs_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    std::vector<Collider*> colliders_;  // enabled, built or not
    // The same order; null for a body's fixed solids, whose moves are their body's (rigid_body.h).
    std::vector<Transform*> collider_transforms_;
    // Transform::watched_change_count() when every collider and body was last in its place.
    unsigned long long seen_changes_ = ~0ull;
    // Object::layer_change_count() when the layers kept on the Bullet objects were last made right.
    unsigned long long seen_layers_ = ~0ull;
    std::vector<RigidBody*> bodies_;
    // The same order: 1 for a body in the world that the simulation moves (not kinematic).
    std::vector<unsigned char> simulated_;
    std::vector<Collider*> triggers_;   // built trigger volumes
    std::vector<Collider*> pending_colliders_;
    std::vector<RigidBody*> pending_bodies_;

    std::vector<Overlap> overlaps_;  // sorted; as of the last step
    std::vector<Overlap> found_;
    std::vector<TriggerEvent> queued_exits_;
    std::vector<TriggerEvent> events_;
    std::vector<Collider*> changed_colliders_;
};

}  // namespace ho
