// Navigation: our agents' step against a bare DetourCrowd step with the same agents on the same mesh,
// and what the level scene's mesh costs: its first bake, reading it from the cache, and the whole
// headless load of the level with the cache warm.
//
// BM_AgentStep_Ours / BM_AgentStep_Bare: 10, 100 and 1,000 agents walking a 120 m floor with 60 posts in
// the way, each sent to a random point every 4 s (the same points in both); one physics step each.
// Ours is Navigation::physics_step: the crowd's update, arrivals, objects moved by code, and every
// object's position and heading written back. The bare loop updates the crowd, stops the agents
// that arrived and reads their positions out.
//
// BM_LevelBake bakes the level's geometry afresh; BM_LevelCacheRead reads the baked mesh back
// through the cache (hashing the geometry included); BM_LevelCollect gathers the geometry from the
// loaded scene. BM_LevelLoad is a headless level load to its first physics step with the cache warm.

#include "app/runner.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_surface.h"
#include "platform/nav/navigation.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/primitive_colliders.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using ho::vec3;

constexpr float floor_size = 120.0f;
constexpr float step = 0.02f;
constexpr int retarget_every = 200;

// The floor with its posts, and the mesh baked from it, shared by both sides.
struct Field {
    ho::World world;
    std::shared_ptr<ho::NavMesh> mesh;
    Field() {
        ho::Log::set_echo(false);
        constexpr int samples = 121;
        ho::Object* ground = world.create_object("Floor");
        ground->transform().set_position(vec3(-floor_size * 0.5f, 0.0f, -floor_size * 0.5f));
        auto* field = ground->add_component<ho::HeightfieldCollider>();
        field->set_heights(std::vector<float>(samples * samples, 0.0f), samples);
        field->set_size(vec3(floor_size, 1.0f, floor_size));
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> across(-floor_size * 0.45f, floor_size * 0.45f);
        for (int i = 0; i < 60; ++i) {
            ho::Object* post = world.create_object("Post");
            post->transform().set_position(vec3(across(rng), 1.0f, across(rng)));
            post->add_component<ho::BoxCollider>()->set_size(vec3(1.5f, 2.0f, 1.5f));
        }
        ho::NavSurface* surface = world.create_object("Navigation")->add_component<ho::NavSurface>();
        world.step(step);
        mesh = surface->mesh();
        if (!mesh) throw std::runtime_error("the field baked no mesh");
    }
};

Field& field() {
    static Field* f = new Field();
    return *f;
}

// Start points and the destinations of each round, the same for both sides.
struct Plan {
    std::vector<vec3> starts;
    std::vector<std::vector<vec3>> rounds;
    Plan(int agents, int round_count) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> across(-floor_size * 0.45f, floor_size * 0.45f);
        auto point = [&] {
            for (;;) {
                const ho::NavMeshHit hit = field().mesh->sample_position(vec3(across(rng), 0.0f, across(rng)), 1.0f);
                if (hit.hit) return hit.position;
            }
        };
        for (int i = 0; i < agents; ++i) starts.push_back(point());
        rounds.resize(static_cast<std::size_t>(round_count));
        for (auto& r : rounds)
            for (int i = 0; i < agents; ++i) r.push_back(point());
    }
};

constexpr int round_count = 8;

void BM_AgentStep_Ours(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Plan plan(count, round_count);
    ho::World world;
    ho::Navigation& navigation = ho::Navigation::of(world);
    navigation.set_mesh(field().mesh);
    std::vector<ho::NavAgent*> agents;
    for (const vec3& p : plan.starts) {
        ho::Object* o = world.create_object("Agent");
        o->transform().set_position(p);
        agents.push_back(o->add_component<ho::NavAgent>());
    }
    long long steps = 0;
    for (auto _ : state) {
        if (steps % retarget_every == 0) {
            const auto& round = plan.rounds[static_cast<std::size_t>(steps / retarget_every % round_count)];
            for (std::size_t i = 0; i < agents.size(); ++i) agents[i]->set_destination(round[i]);
        }
        navigation.physics_step(step);
        ++steps;
    }
    state.counters["per_agent_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AgentStep_Ours)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same agents put straight into a DetourCrowd with the parameters ours give them.
void BM_AgentStep_Bare(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Plan plan(count, round_count);
    ho::NavMesh& mesh = *field().mesh;
    dtCrowd* crowd = dtAllocCrowd();
    int capacity = 64;
    while (capacity < count) capacity *= 2;
    crowd->init(capacity, 1.0f, &mesh.detour_mesh());
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    ho::set_crowd_steering_effort(avoid);
    crowd->setObstacleAvoidanceParams(0, &avoid);
    dtCrowdAgentParams p{};
    p.radius = 0.4f;
    p.height = 1.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    std::vector<int> ids;
    for (const vec3& s : plan.starts) ids.push_back(crowd->addAgent(&s.x, &p));
    std::vector<vec3> positions(ids.size());
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    long long steps = 0;
    for (auto _ : state) {
        if (steps % retarget_every == 0) {
            const auto& round = plan.rounds[static_cast<std::size_t>(steps / retarget_every % round_count)];
            for (std::size_t i = 0; i < ids.size(); ++i) {
                dtPolyRef ref = 0;
                float nearest[3];
                mesh.query().findNearestPoly(&round[i].x, extents, crowd->getFilter(0), &ref, nearest);
                crowd->requestMoveTarget(ids[i], ref, nearest);
            }
        }
        crowd->update(step, nullptr);
        // What any user of the crowd does after its update: stop an agent that has arrived, and read
        // every agent's position out for its object.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(ids[i]);
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && dtVdist(ag->npos, ag->targetPos) <= 0.1f)
                crowd->resetMoveTarget(ids[i]);
            positions[i] = vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
        }
        benchmark::DoNotOptimize(positions.data());
        ++steps;
    }
    state.counters["per_agent_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    dtFreeCrowd(crowd);
}
BENCHMARK(BM_AgentStep_Bare)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ---- the level scene ----

std::filesystem::path bench_folder() { return std::filesystem::temp_directory_path() / "hollowoak-bench-nav"; }

game::RunOptions level_options() {
    game::RunOptions options;
    options.headless = true;
    options.frames = 1;
    options.scene = "level";
    options.content_dir = HO_CONTENT_DIR;
    options.prefs_file = (bench_folder() / "prefs.db").string();
    return options;
}

struct LevelScene {
    ho::World world;
    ho::NavSurface* surface = nullptr;
    LevelScene() {
        ho::Log::set_echo(false);
        if (game::prepare_world(world, level_options()) != 0) throw std::runtime_error("the level scene did not load");
        // The mesh is made at the first physics step, in the second frame of 1/60 s.
        world.run_frames(2);
        surface = world.find_object_of_type<ho::NavSurface>();
        if (!surface || !surface->mesh()) throw std::runtime_error("the level scene made no navigation mesh");
    }
};

LevelScene& level() {
    static LevelScene* l = new LevelScene();
    return *l;
}

void BM_LevelCollect(benchmark::State& state) {
    level();
    ho::NavGeometry g;
    for (auto _ : state) {
        g = level().surface->collect_geometry();
        benchmark::DoNotOptimize(g.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(g.triangles.size() / 3);
}
BENCHMARK(BM_LevelCollect)->Unit(benchmark::kMillisecond);

void BM_LevelBake(benchmark::State& state) {
    const ho::NavGeometry g = level().surface->collect_geometry();
    const ho::NavBakeSettings settings = level().surface->settings();
    std::unique_ptr<ho::NavMesh> mesh;
    for (auto _ : state) mesh = ho::NavMesh::bake(g, settings, "the level");
    state.counters["polygons"] = mesh ? mesh->polygon_count() : 0;
    state.counters["kilobytes"] = mesh ? static_cast<double>(mesh->to_bytes().size()) / 1024.0 : 0.0;
}
BENCHMARK(BM_LevelBake)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LevelCacheRead(benchmark::State& state) {
    const ho::NavGeometry g = level().surface->collect_geometry();
    const ho::NavBakeSettings settings = level().surface->settings();
    const std::filesystem::path folder = level().world.service<ho::Navigation>().cache_folder();
    bool from_cache = true;
    for (auto _ : state) from_cache &= ho::load_or_bake_nav_mesh(g, settings, folder, "level").from_cache;
    if (!from_cache) state.SkipWithError("the cache was not read");
}
BENCHMARK(BM_LevelCacheRead)->Unit(benchmark::kMillisecond);

// A whole headless load of the level to its first physics step, the mesh read from the warm cache.
void BM_LevelLoad(benchmark::State& state) {
    level();
    for (auto _ : state) {
        ho::World world;
        if (game::prepare_world(world, level_options()) != 0) state.SkipWithError("the level scene did not load");
        world.run_frames(2);
        auto* surface = world.find_object_of_type<ho::NavSurface>();
        if (!surface || !surface->loaded_from_cache()) state.SkipWithError("the mesh was baked, not read");
    }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
