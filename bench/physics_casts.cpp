// What the physics layer costs over Bullet itself, on one scene of 2,000 static boxes (a fixed
// layout, turned about Y, scattered over 200 x 200 m and 10 m of height): our raycast against a
// bare rayTest with ClosestRayResultCallback, our spherecast against a bare convexSweepTest with
// ClosestConvexResultCallback, and one physics step against one stepSimulation.
//
// The bare world holds the same boxes in the same order, as plain Bullet objects in a
// btDiscreteDynamicsWorld set up as ours is (static objects asleep, bounds updated only for what
// moves), so both broadphase trees are built alike and the difference is the layer: the filter on
// layers and triggers, the lookup of the collider behind each Bullet object, and the hit record.
//
// The *_OursOverBare benchmarks interleave the two in batches over the same casts so that cache and
// clock drift hit both alike; their `ratio` counter is ours/bare (goal: at most 1.2 for the casts).
// The plain benchmarks give the absolute figures.

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int box_count = 2000;
constexpr int cast_count = 1100;  // about 1,000 of them start in free space
constexpr float cast_length = 50.0f;
constexpr float sphere_radius = 0.3f;
constexpr float step_seconds = 0.02f;

// A generator whose sequence is the same on every library and platform.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    float unit() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(state_ >> 40) / static_cast<float>(1u << 24);
    }
    float range(float low, float high) { return low + (high - low) * unit(); }

private:
    std::uint64_t state_;
};

struct BoxSpec {
    ho::vec3 position;
    float yaw_degrees;
    ho::vec3 size;
};

struct Cast {
    ho::vec3 origin;
    ho::vec3 direction;  // unit length
};

std::vector<BoxSpec> box_layout() {
    Lcg rng(20240611);
    std::vector<BoxSpec> boxes;
    for (int i = 0; i < box_count; ++i) {
        BoxSpec b;
        b.position = {rng.range(-100, 100), rng.range(0, 10), rng.range(-100, 100)};
        b.yaw_degrees = rng.range(0, 360);
        b.size = {rng.range(0.5f, 3), rng.range(0.5f, 3), rng.range(0.5f, 3)};
        boxes.push_back(b);
    }
    return boxes;
}

std::vector<Cast> cast_layout() {
    Lcg rng(77);
    std::vector<Cast> casts;
    for (int i = 0; i < cast_count; ++i) {
        ho::vec3 origin{rng.range(-100, 100), rng.range(0, 10), rng.range(-100, 100)};
        ho::vec3 direction{rng.range(-1, 1), rng.range(-0.2f, 0.2f), rng.range(-1, 1)};
        casts.push_back({origin, glm::normalize(direction)});
    }
    return casts;
}

btVector3 bt(const ho::vec3& v) { return btVector3(v.x, v.y, v.z); }

// The scene through the layer: one object with one BoxCollider per box.
struct OurScene {
    OurScene() {
        ho::Log::set_echo(false);
        for (const BoxSpec& b : box_layout()) {
            ho::Object* o = world.create_object("Box");
            o->transform().set_position_and_rotation(b.position, ho::euler(0, b.yaw_degrees, 0));
            o->add_component<ho::BoxCollider>()->set_size(b.size);
        }
        // As many steps as the bare world gets, so both broadphases settle alike.
        for (int i = 0; i < 10; ++i) world.step(step_seconds);
    }
    ho::PhysicsWorld& physics() { return ho::PhysicsWorld::of(world); }
    ho::World world;
};

// The same boxes straight in Bullet.
struct BareScene {
    BareScene()
        : dispatcher(&configuration), dynamics(&dispatcher, &broadphase, &solver, &configuration) {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        dynamics.setForceUpdateAllAabbs(false);
        for (const BoxSpec& b : box_layout()) {
            auto shape = std::make_unique<btBoxShape>(bt(b.size * 0.5f));
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape.get());
            ho::quat q = ho::euler(0, b.yaw_degrees, 0);
            object->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(b.position)));
            object->setActivationState(ISLAND_SLEEPING);
            dynamics.addCollisionObject(object.get());
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        for (int i = 0; i < 10; ++i) dynamics.stepSimulation(step_seconds, 0, step_seconds);
    }
    ~BareScene() {
        for (auto& o : objects) dynamics.removeCollisionObject(o.get());
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

OurScene& ours() {
    static OurScene scene;
    return scene;
}
BareScene& bare() {
    static BareScene scene;
    return scene;
}
// Casts from free space: a sphere cast leaves out what it starts inside, a bare sweep reports it.
std::vector<Cast> free_casts() {
    struct AnyContact : btCollisionWorld::ContactResultCallback {
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (point.getDistance() < 0.01f) touching = true;
            return 0;
        }
        bool touching = false;
    };
    std::vector<Cast> kept;
    btSphereShape sphere(sphere_radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    for (const Cast& c : cast_layout()) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(c.origin)));
        AnyContact contact;
        bare().dynamics.contactTest(&probe, contact);
        if (!contact.touching) kept.push_back(c);
    }
    return kept;
}

const std::vector<Cast>& casts() {
    static const std::vector<Cast> all = free_casts();
    return all;
}

// ---- single casts; each returns 1 for a hit so both sides can be checked to agree ----

int our_ray(const Cast& c) { return ours().physics().raycast(c.origin, c.direction, cast_length) ? 1 : 0; }

int bare_ray(const Cast& c) {
    btVector3 from = bt(c.origin);
    btVector3 to = bt(c.origin + c.direction * cast_length);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    bare().dynamics.rayTest(from, to, callback);
    return callback.hasHit() ? 1 : 0;
}

int our_sphere(const Cast& c) {
    return ours().physics().spherecast(c.origin, sphere_radius, c.direction, cast_length) ? 1 : 0;
}

int bare_sphere(const Cast& c) {
    btSphereShape sphere(sphere_radius);
    btTransform from(btQuaternion::getIdentity(), bt(c.origin));
    btTransform to(btQuaternion::getIdentity(), bt(c.origin + c.direction * cast_length));
    btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
    bare().dynamics.convexSweepTest(&sphere, from, to, callback);
    return callback.hasHit() ? 1 : 0;
}

template <int (*Cast1)(const Cast&)>
void run_casts(benchmark::State& state) {
    const auto& all = casts();
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += Cast1(all[next]);
        next = (next + 1) % all.size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

void BM_Raycast_Ours(benchmark::State& state) { run_casts<our_ray>(state); }
void BM_Raycast_Bare(benchmark::State& state) { run_casts<bare_ray>(state); }
void BM_Spherecast_Ours(benchmark::State& state) { run_casts<our_sphere>(state); }
void BM_Spherecast_Bare(benchmark::State& state) { run_casts<bare_sphere>(state); }
BENCHMARK(BM_Raycast_Ours);
BENCHMARK(BM_Raycast_Bare);
BENCHMARK(BM_Spherecast_Ours);
BENCHMARK(BM_Spherecast_Bare);

template <int (*Ours)(const Cast&), int (*Bare)(const Cast&)>
void ours_over_bare(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    constexpr std::size_t batch = 64;
    const auto& all = casts();
    clock::duration our_time{};
    clock::duration bare_time{};
    std::size_t next = 0;
    int our_hits = 0;
    int bare_hits = 0;
    bool ours_first = true;
    auto run = [&](auto cast, int& hits) {
        const auto start = clock::now();
        for (std::size_t i = 0; i < batch; ++i) hits += cast(all[(next + i) % all.size()]);
        return clock::now() - start;
    };
    for (auto _ : state) {
        // Whoever goes second finds the tree nodes of these casts in the cache: take turns.
        if (ours_first) {
            our_time += run(Ours, our_hits);
            bare_time += run(Bare, bare_hits);
        } else {
            bare_time += run(Bare, bare_hits);
            our_time += run(Ours, our_hits);
        }
        ours_first = !ours_first;
        next = (next + batch) % all.size();
    }
    if (our_hits != bare_hits) state.SkipWithError("the layer and bare Bullet disagree on what was hit");
    const double count = static_cast<double>(state.iterations()) * batch;
    state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(our_time).count() / count;
    state.counters["bare_ns"] = std::chrono::duration<double, std::nano>(bare_time).count() / count;
    state.counters["ratio"] = std::chrono::duration<double>(our_time) / std::chrono::duration<double>(bare_time);
    state.counters["hit_share"] = static_cast<double>(our_hits) / count;
}

void BM_Raycast_OursOverBare(benchmark::State& state) { ours_over_bare<our_ray, bare_ray>(state); }
void BM_Spherecast_OursOverBare(benchmark::State& state) { ours_over_bare<our_sphere, bare_sphere>(state); }
BENCHMARK(BM_Raycast_OursOverBare);
BENCHMARK(BM_Spherecast_OursOverBare);

// ---- one physics step with the boxes: our sync of moved transforms, the step and the trigger
// pass, against Bullet's step alone ----

void BM_Step_Ours(benchmark::State& state) {
    ho::PhysicsWorld& physics = ours().physics();
    for (auto _ : state) physics.physics_step(step_seconds);
}
void BM_Step_Bare(benchmark::State& state) {
    btDiscreteDynamicsWorld& dynamics = bare().dynamics;
    for (auto _ : state) dynamics.stepSimulation(step_seconds, 0, step_seconds);
}
BENCHMARK(BM_Step_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_Bare)->Unit(benchmark::kMicrosecond);

void BM_Step_OursOverBare(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    ho::PhysicsWorld& physics = ours().physics();
    btDiscreteDynamicsWorld& dynamics = bare().dynamics;
    clock::duration our_time{};
    clock::duration bare_time{};
    bool ours_first = true;
    auto ours_step = [&] {
        const auto start = clock::now();
        physics.physics_step(step_seconds);
        our_time += clock::now() - start;
    };
    auto bare_step = [&] {
        const auto start = clock::now();
        dynamics.stepSimulation(step_seconds, 0, step_seconds);
        bare_time += clock::now() - start;
    };
    for (auto _ : state) {
        if (ours_first) {
            ours_step();
            bare_step();
        } else {
            bare_step();
            ours_step();
        }
        ours_first = !ours_first;
    }
    const double count = static_cast<double>(state.iterations());
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(our_time).count() / count;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare_time).count() / count;
    state.counters["ratio"] = std::chrono::duration<double>(our_time) / std::chrono::duration<double>(bare_time);
}
BENCHMARK(BM_Step_OursOverBare);

}  // namespace

BENCHMARK_MAIN();
