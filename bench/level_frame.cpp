// One frame of an authored scene with the squirrel walking, split the way the frame budget is:
// game logic and physics (a headless World::step), physics alone (the physics world's own step),
// and drawing it at 1280 × 720 under this machine's GL, offscreen. Frames per second follow from the
// sum. HO_BENCH_SCENE picks the scene (default "woodland", else "glade"); HO_BENCH_LEVEL picks the
// level the level scene stages (its "levelload", 0 to 9), so a level's own creatures are in the frame.

#include "app/runner.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/physics_world.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/gl_context.h"
#include "platform/render/offscreen_target.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

struct Level {
    ho::World world;
    explicit Level(const char* scene = std::getenv("HO_BENCH_SCENE")) {
        ho::Log::set_echo(false);
        game::RunOptions options;
        options.headless = true;
        options.frames = 1;
        options.scene = scene ? scene : "woodland";
        options.content_dir = HO_CONTENT_DIR;
        if (const char* level = std::getenv("HO_BENCH_LEVEL")) options.level = std::atoi(level);
        options.prefs_file = (std::filesystem::temp_directory_path() / "hollowoak-bench-level.db").string();
        if (game::prepare_world(world, options) != 0) {
            options.scene = "glade";
            if (game::prepare_world(world, options) != 0) throw std::runtime_error("no scene to measure");
        }
        // The squirrel walks, so locomotion, casts and the camera all do their real work.
        world.service<ho::Input>().set_axis(ho::InputSource::script, "Vertical", 1.0f);
        world.run_frames(30);
    }
};

Level& level() {
    static Level* l = new Level();
    return *l;
}

void BM_LogicAndPhysics(benchmark::State& state) {
    ho::World& world = level().world;
    for (auto _ : state) world.step(1.0 / 60.0);
    state.counters["objects"] = static_cast<double>(world.objects().size());
}
BENCHMARK(BM_LogicAndPhysics)->Unit(benchmark::kMicrosecond);

// The frame with the staged level's creatures switched on (HO_BENCH_LEVEL, level 10 by default:
// the partner and three enemies; the rabbits are there in every frame anyway), against the same
// frames with them off. Each starts from a fresh load and runs the same number of frames, so the
// squirrel walks the same way in both.
void level_frames(benchmark::State& state, bool enemies_on) {
    if (!std::getenv("HO_BENCH_LEVEL")) setenv("HO_BENCH_LEVEL", "9", 0);
    // Only the level scene (build index 1) stages a level's creatures, whatever HO_BENCH_SCENE says.
    Level fresh("1");
    ho::World& world = fresh.world;
    const int levelload = std::atoi(std::getenv("HO_BENCH_LEVEL"));
    ho::Object* enemies = world.find("Level " + std::to_string(levelload + 1));
    if (!enemies || enemies->children().empty()) {
        state.SkipWithError("the level has no creatures");
        return;
    }
    for (ho::Object* e : enemies->children()) e->set_active(enemies_on);
    world.run_frames(10);
    for (auto _ : state) world.step(1.0 / 60.0);
    int walking = 0;
    for (ho::Object* e : enemies->children())
        if (const auto* agent = e->get_component<ho::NavAgent>(); agent && agent->is_active_and_enabled() && agent->is_on_nav_mesh()) ++walking;
    state.counters["enemies_on_mesh"] = walking;
    int kinematic = 0;
    for (ho::Object* e : enemies->children())
        if (const auto* body = e->get_component<ho::RigidBody>(); body && body->is_kinematic()) ++kinematic;
    state.counters["kinematic"] = kinematic;
}
void BM_LevelFrameWithEnemies(benchmark::State& state) { level_frames(state, true); }
void BM_LevelFrameWithoutEnemies(benchmark::State& state) { level_frames(state, false); }
BENCHMARK(BM_LevelFrameWithEnemies)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(3);
BENCHMARK(BM_LevelFrameWithoutEnemies)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(3);

// A frame at 60 per second runs a physics step five frames in six.
void BM_PhysicsStep(benchmark::State& state) {
    auto& physics = ho::PhysicsWorld::of(level().world);
    for (auto _ : state) physics.physics_step(0.02f);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state) {
    std::string error;
    static auto context = ho::OffscreenGl::create(&error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    static auto target = ho::OffscreenTarget::create(1280, 720, 0, &error);
    static auto renderer = ho::FrameRenderer::create(context->profile(), &error);
    if (!target || !renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        renderer->render(level().world, target->target());
        glFinish();
    }
    state.counters["draw_calls"] = renderer->stats().draw_calls;
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
