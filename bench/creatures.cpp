// Enemies at work: 1, 10, 100 and 1,000 of them on flat ground, each with 5 scanning emitters,
// chasing squirrels over the navigation mesh, one frame of one physics step each; against a bare
// loop that casts the same rays in Bullet and moves the same agents in DetourCrowd directly.
//
// The enemies come in groups of up to ten round a squirrel of their own (a stand-in tagged
// "Player"), which runs in a circle a little faster than they walk: they stay on its heels,
// chasing, at the density one squirrel meets, however many groups there are. Both sides move the
// same squirrels the same way, so the figure is the cost of our layer and components over the
// libraries' own work: per frame the chasers' destinations, the crowd's update, the bodies put where
// the agents are with the physics world stepped, and five 10 m rays per enemy.
//
// BM_Creatures_Ours / BM_Creatures_Bare report per_enemy_us; ours over bare is the figure to hold
// (goal 1.3 or less), and ours per enemy at 1,000 over ours at 10 (goal 1.2 or less). Bare grows
// too, as its rays go down a deeper tree and its data outgrows the caches, so the growth to hold is
// ours against bare's: ours at 1,000 over ours at 10, divided by the same for bare.
//
// The machine is shared and wall times wander: run the two interleaved and read medians, e.g.
//   bench_creatures --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// and for steadier figures count instructions and cache misses of the frames alone (one command):
//   valgrind --tool=callgrind --cache-sim=yes --LL=1048576,16,64
//     --toggle-collect='(anonymous namespace)::Ours::frame*' bench_creatures
//     --benchmark_filter='Ours/1000$' --benchmark_min_time=0.001
// (one iteration after the 50 frames under way: 51 frames; Bare for the other side).

#include "creatures/creature_components.h"
#include "creatures/damage_manager.h"
#include "creatures/enemy.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_surface.h"
#include "platform/nav/navigation.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/image.h"
#include "shell/wiring.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using ho::vec3;

constexpr float step = 0.02f;
constexpr int group = 10;
constexpr float spacing = 26.0f;  // between the squirrels' circles
constexpr float circle = 5.0f;
constexpr float circle_speed = 0.5f;  // radians a second: 2.5 m/s, a little faster than the enemies
constexpr float enemy_speed = 1.8f;
constexpr float origin_height = 0.25f;
constexpr int emitters = 5;
constexpr float ray_length = 10.0f;
const vec3 enemy_box{0.4f, 0.5f, 0.8f};

class SquirrelStandIn : public ho::ComponentOf<SquirrelStandIn, game::wiring::Player> {
public:
    void power(float) override {}
};

// Where everything starts and where each squirrel is at a given step: the same for both sides.
struct Plan {
    int enemies;
    int squirrels;
    int columns;
    float ground;
    std::vector<vec3> starts;
    std::vector<int> chases;  // which squirrel each enemy is after

    explicit Plan(int count) : enemies(count) {
        squirrels = (count + group - 1) / group;
        columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(squirrels))));
        ground = static_cast<float>(columns) * spacing + 10.0f;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < count; ++i) {
            const int s = i / group;
            const float a = 6.2831853f * unit(rng);
            const float r = 1.0f + 2.5f * unit(rng);
            starts.push_back(centre(s) + vec3(std::cos(a) * r, origin_height, std::sin(a) * r));
            chases.push_back(s);
        }
    }
    vec3 centre(int s) const {
        const float half = static_cast<float>(columns - 1) * spacing * 0.5f;
        return vec3(static_cast<float>(s % columns) * spacing - half, 0.0f, static_cast<float>(s / columns) * spacing - half);
    }
    vec3 squirrel_at(int s, long long frame) const {
        const float a = circle_speed * step * static_cast<float>(frame) + static_cast<float>(s);
        return centre(s) + vec3(std::cos(a) * circle, origin_height, std::sin(a) * circle);
    }
};

// ---- ours: the game's Enemy components in a World ----

struct Ours {
    ho::World world;
    std::vector<ho::Object*> squirrels;
    std::vector<game::Enemy*> enemies;

    explicit Ours(const Plan& plan) {
        ho::Log::set_echo(false);
        game::register_creature_components(ho::Registry::global());
        ho::Object* ground = world.create_object("Ground");
        ground->transform().set_position(vec3(0.0f, -0.5f, 0.0f));
        ground->add_component<ho::BoxCollider>()->set_size(vec3(plan.ground, 1.0f, plan.ground));
        ground->add_component<ho::NavArea>()->area = 1;
        world.create_object("Navigation")->add_component<ho::NavSurface>()->cell_size = 0.4f;
        for (int s = 0; s < plan.squirrels; ++s) squirrels.push_back(squirrel(plan.squirrel_at(s, 0)));
        for (int i = 0; i < plan.enemies; ++i) enemies.push_back(enemy(plan.starts[static_cast<std::size_t>(i)]));
        world.step(step);
        // Each group after a squirrel of its own (set-up took the first one tagged "Player").
        for (int i = 0; i < plan.enemies; ++i) enemies[static_cast<std::size_t>(i)]->Player.reset(squirrels[static_cast<std::size_t>(plan.chases[static_cast<std::size_t>(i)])]);
    }

    ho::Object* squirrel(const vec3& at) {
        ho::Object* o = world.create_object("Squirrel");
        o->set_tag("Player");
        o->set_layer(9);
        o->transform().set_position(at);
        auto* capsule = o->add_component<ho::CapsuleCollider>();
        capsule->set_radius(0.25f);
        capsule->set_height(0.6f);
        capsule->set_direction(2);
        auto* body = o->add_component<ho::RigidBody>();
        body->set_kinematic(true);
        o->add_component<SquirrelStandIn>();
        return o;
    }

    game::Enemy* enemy(const vec3& at) {
        ho::Object* o = world.create_object("Enemy");
        o->set_tag("snake");
        o->set_layer(10);
        o->transform().set_position(at);
        o->add_component<ho::BoxCollider>()->set_size(enemy_box);
        o->add_component<ho::RigidBody>()->set_use_gravity(false);
        auto* anim = o->add_component<ho::Animator>();
        for (const char* name : {"idle", "move", "attack"}) {
            ho::Clip clip;
            clip.name = name;
            clip.length_override = 1.2f;
            anim->clips().add_clip(std::move(clip));
        }
        auto* agent = o->add_component<ho::NavAgent>();
        agent->set_speed(enemy_speed);
        agent->set_acceleration(10.0f);
        agent->set_radius(0.35f);
        agent->set_base_offset(origin_height);
        agent->set_stopping_distance(1.2f);
        o->add_component<game::DamageManager>();
        auto* e = o->add_component<game::Enemy>();
        e->health = 20.0f;
        ho::Object* display = o->create_child("Health Canvas");
        e->healthbar.reset(display->create_child("Fill")->add_component<ho::Image>());
        e->canvas.reset(display);
        ho::Object* point = o->create_child("Bite Point");
        point->transform().set_local_position(vec3(0.0f, 0.0f, 0.45f));
        e->point.reset(point);
        e->anim.reset(anim);
        for (int j = 0; j < emitters; ++j) {
            ho::Object* ray = o->create_child("Ray");
            ray->transform().set_local_rotation(ho::euler(0.0f, 72.0f * static_cast<float>(j), 0.0f));
            e->Ray_rotater.emplace_back(ray);
        }
        return e;
    }

    // Out of line, so a profiler can single out the frames from the set-up.
    __attribute__((noinline)) void frame(const Plan& plan, long long n) {
        for (int s = 0; s < plan.squirrels; ++s) squirrels[static_cast<std::size_t>(s)]->transform().set_position(plan.squirrel_at(s, n));
        world.step(step);
    }

    int chasing() const {
        int n = 0;
        for (const game::Enemy* e : enemies) n += e->mood() == game::Enemy::Mood::chasing;
        return n;
    }
};

// ---- bare: Bullet and DetourCrowd by hand, on the same mesh ----

struct Bare {
    const ho::NavMesh& mesh;
    dtCrowd* crowd = dtAllocCrowd();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld physics{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape ground_shape;
    btBoxShape enemy_shape{btVector3(enemy_box.x * 0.5f, enemy_box.y * 0.5f, enemy_box.z * 0.5f)};
    btCapsuleShapeZ squirrel_shape{0.25f, 0.1f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> enemy_bodies, squirrel_bodies;
    std::vector<int> agents;
    std::vector<float> yaw;
    const float extents[3] = {2.0f, 4.0f, 2.0f};

    Bare(const Plan& plan, const ho::NavMesh& navmesh)
        : mesh(navmesh), ground_shape(btVector3(plan.ground * 0.5f, 0.5f, plan.ground * 0.5f)) {
        add_body(ground_shape, vec3(0.0f, -0.5f, 0.0f), false);
        for (int s = 0; s < plan.squirrels; ++s) squirrel_bodies.push_back(add_body(squirrel_shape, plan.squirrel_at(s, 0), true));
        int capacity = 64;
        while (capacity < plan.enemies) capacity *= 2;
        crowd->init(capacity, 1.0f, &mesh.detour_mesh());
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        ho::set_crowd_steering_effort(avoid);
        crowd->setObstacleAvoidanceParams(0, &avoid);
        dtCrowdAgentParams p{};
        p.radius = 0.35f;
        p.height = 1.0f;
        p.maxAcceleration = 10.0f;
        p.maxSpeed = enemy_speed;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        for (const vec3& s : plan.starts) {
            const vec3 foot = s - vec3(0.0f, origin_height, 0.0f);
            dtPolyRef ref = 0;
            float nearest[3];
            mesh.query().findNearestPoly(&foot.x, extents, crowd->getFilter(0), &ref, nearest);
            agents.push_back(crowd->addAgent(nearest, &p));
            enemy_bodies.push_back(add_body(enemy_shape, s, true, enemy_group));
            yaw.push_back(0.0f);
        }
    }
    ~Bare() {
        for (auto& b : bodies) physics.removeRigidBody(b.get());
        dtFreeCrowd(crowd);
    }

    // Filtered as Bullet advises: kinematic bodies meet neither the ground nor each other. The enemies
    // are a group of their own, which their rays pass through as ours pass through their layer.
    static constexpr int enemy_group = 64;
    btRigidBody* add_body(btCollisionShape& shape, const vec3& at, bool kinematic, int group = 0) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &shape);
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        auto body = std::make_unique<btRigidBody>(info);
        using Filter = btBroadphaseProxy::CollisionFilterGroups;
        if (kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            physics.addRigidBody(body.get(), group ? group : int(Filter::KinematicFilter),
                                 Filter::AllFilter ^ (Filter::StaticFilter | Filter::KinematicFilter | enemy_group));
        } else {
            physics.addRigidBody(body.get(), Filter::StaticFilter, Filter::AllFilter ^ Filter::StaticFilter);
        }
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    static void place(btRigidBody& body, const vec3& at, float degrees) {
        btTransform t(btQuaternion(btVector3(0, 1, 0), glm::radians(degrees)), btVector3(at.x, at.y, at.z));
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
    }

    // Out of line, so a profiler can single out the frames from the set-up.
    __attribute__((noinline)) void frame(const Plan& plan, long long n) {
        std::vector<vec3> squirrels;
        for (int s = 0; s < plan.squirrels; ++s) {
            squirrels.push_back(plan.squirrel_at(s, n));
            place(*squirrel_bodies[static_cast<std::size_t>(s)], squirrels.back(), 0.0f);
        }
        // Chasers are sent after their squirrel every frame; one close enough to bite stands.
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(agents[i]);
            const vec3 at(ag->npos[0], ag->npos[1] + origin_height, ag->npos[2]);
            const vec3& target = squirrels[static_cast<std::size_t>(plan.chases[i])];
            const float d = glm::length(target - at);
            if (d > 8.0f) continue;
            if (d < 2.0f) {
                crowd->resetMoveTarget(agents[i]);
                continue;
            }
            dtPolyRef ref = 0;
            float nearest[3];
            mesh.query().findNearestPoly(&target.x, extents, crowd->getFilter(0), &ref, nearest);
            if (ref) crowd->requestMoveTarget(agents[i], ref, nearest);
        }
        crowd->update(step, nullptr);
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(agents[i]);
            if (ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2] > 1e-4f) yaw[i] = glm::degrees(std::atan2(ag->vel[0], ag->vel[2]));
            place(*enemy_bodies[i], vec3(ag->npos[0], ag->npos[1] + origin_height, ag->npos[2]), yaw[i]);
        }
        physics.stepSimulation(step, 0);
        // Five rays from each, swept round 20 degrees a frame.
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const btVector3 from = enemy_bodies[i]->getWorldTransform().getOrigin();
            for (int j = 0; j < emitters; ++j) {
                const float a = glm::radians(yaw[i] + 20.0f * static_cast<float>(n + 1) + 72.0f * static_cast<float>(j));
                const btVector3 to = from + btVector3(std::sin(a), 0.0f, std::cos(a)) * ray_length;
                btCollisionWorld::ClosestRayResultCallback hit(from, to);
                hit.m_collisionFilterMask = btBroadphaseProxy::AllFilter ^ enemy_group;
                physics.rayTest(from, to, hit);
                benchmark::DoNotOptimize(hit.m_collisionObject);
            }
        }
    }
};

void per_enemy(benchmark::State& state, int count) {
    state.counters["per_enemy_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Creatures_Ours(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Plan plan(count);
    Ours ours(plan);
    long long n = 1;
    for (int i = 0; i < 50; ++i) ours.frame(plan, n++);  // under way
    for (auto _ : state) ours.frame(plan, n++);
    per_enemy(state, count);
    state.counters["chasing"] = static_cast<double>(ours.chasing()) / count;
}
BENCHMARK(BM_Creatures_Ours)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Creatures_Bare(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Plan plan(count);
    Ours mesh_maker(plan);  // bakes the same mesh from the same ground
    const ho::NavMesh* mesh = ho::Navigation::of(mesh_maker.world).mesh();
    if (!mesh) {
        state.SkipWithError("no mesh");
        return;
    }
    Bare bare(plan, *mesh);
    long long n = 1;
    for (int i = 0; i < 50; ++i) bare.frame(plan, n++);
    for (auto _ : state) bare.frame(plan, n++);
    per_enemy(state, count);
}
BENCHMARK(BM_Creatures_Bare)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
