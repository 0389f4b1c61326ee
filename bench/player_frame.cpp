// The squirrel's own costs in the glade: one physics step of its surface-following body (two sphere
// casts, the orientation step, the surface gravity) and one frame of its vitals with the three
// probe rays. For scale, the same three probes as bare casts through the physics world.

#include "app/runner.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "player/player.h"
#include "player/spider.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

namespace {

struct Glade {
    ho::World world;
    game::Spider* spider = nullptr;
    game::Player* player = nullptr;
    Glade() {
        ho::Log::set_echo(false);
        game::RunOptions options;
        options.headless = true;
        options.frames = 1;
        options.scene = "glade";
        options.content_dir = HO_CONTENT_DIR;
        options.prefs_file = (std::filesystem::temp_directory_path() / "hollowoak-bench-player.db").string();
        if (game::prepare_world(world, options) != 0) throw std::runtime_error("the glade did not load");
        world.service<ho::Input>().set_axis(ho::InputSource::script, "Vertical", 1.0f);
        world.run_frames(30);
        spider = world.find_object_of_type<game::Spider>();
        player = world.find_object_of_type<game::Player>();
        if (!spider || !player) throw std::runtime_error("no squirrel in the glade");
    }
};

Glade& glade() {
    static Glade* g = new Glade();
    return *g;
}

void BM_SpiderPhysicsStep(benchmark::State& state) {
    game::Spider& spider = *glade().spider;
    for (auto _ : state) spider.fixed_update();
}
BENCHMARK(BM_SpiderPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_PlayerFrame(benchmark::State& state) {
    game::Player& player = *glade().player;
    for (auto _ : state) player.update();
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

void BM_ThreeBareProbeRays(benchmark::State& state) {
    game::Player& player = *glade().player;
    auto& physics = ho::PhysicsWorld::of(glade().world);
    for (auto _ : state)
        for (const auto& ray : player.Rays) {
            const ho::Transform& t = ray->transform();
            benchmark::DoNotOptimize(physics.raycast(t.position(), t.forward(), 7.0f));
        }
}
BENCHMARK(BM_ThreeBareProbeRays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
