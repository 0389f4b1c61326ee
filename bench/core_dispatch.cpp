// Cost of the frame loop's per-component dispatch: one World::step over 10,000 objects that each
// carry one trivial component, next to a bare loop making the same virtual update calls on 10,000
// heap objects through a vector of pointers. The gap is what the engine costs per component per
// frame: the fixed_update and late_update passes, and the checks made before every call. The mostly
// still world shows that parts without per-frame hooks cost a frame nothing.

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int component_count = 10'000;
constexpr double frame_seconds = 1.0 / 60.0;

class Ticker : public ho::ComponentOf<Ticker> {
public:
    void update() override { ++ticks; }
    long long ticks = 0;
};

// A part with no per-frame work: a mesh, a collider, most of a level.
class Still : public ho::ComponentOf<Still> {};

void report_per_component(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * component_count);
    // Seconds per component dispatched; the console shows it scaled, e.g. "3.2n" for 3.2 ns.
    state.counters["per_component"] = benchmark::Counter(
        component_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Tickers outside any world, for the bare loops to call.
struct BareTickers {
    std::vector<std::unique_ptr<ho::Component>> owned;
    std::vector<ho::Component*> components;
    BareTickers() {
        owned.reserve(component_count);
        components.reserve(component_count);
        for (int i = 0; i < component_count; ++i) {
            owned.push_back(std::make_unique<Ticker>());
            components.push_back(owned.back().get());
        }
    }
};

void BM_FramePasses_Ours(benchmark::State& state) {
    ho::Log::set_echo(false);
    ho::World world;
    std::vector<Ticker*> tickers;
    tickers.reserve(component_count);
    for (int i = 0; i < component_count; ++i)
        tickers.push_back(world.create_object("Ticker")->add_component<Ticker>());
    world.step(frame_seconds);  // every start runs here, outside the timing
    for (auto _ : state) {
        world.step(frame_seconds);
        benchmark::ClobberMemory();
    }
    long long total = 0;
    for (Ticker* t : tickers) total += t->ticks;
    benchmark::DoNotOptimize(total);
    if (total != static_cast<long long>(state.iterations() + 1) * component_count)
        state.SkipWithError("some updates were not dispatched");
    report_per_component(state);
}
BENCHMARK(BM_FramePasses_Ours)->Unit(benchmark::kMicrosecond);

// A level's mix: one object in ten has a per-frame hook, the rest only still parts (two each). A
// frame should cost about a tenth of BM_FramePasses_Ours, not its whole.
void BM_WorldStepMostlyStill(benchmark::State& state) {
    ho::Log::set_echo(false);
    ho::World world;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < component_count; ++i) {
        ho::Object* o = world.create_object("Part");
        if (i % 10 == 0) {
            tickers.push_back(o->add_component<Ticker>());
        } else {
            o->add_component<Still>();
            o->add_component<Still>();
        }
    }
    world.step(frame_seconds);
    for (auto _ : state) {
        world.step(frame_seconds);
        benchmark::ClobberMemory();
    }
    long long total = 0;
    for (Ticker* t : tickers) total += t->ticks;
    benchmark::DoNotOptimize(total);
    if (total != static_cast<long long>(state.iterations() + 1) * static_cast<long long>(tickers.size()))
        state.SkipWithError("some updates were not dispatched");
    report_per_component(state);
}
BENCHMARK(BM_WorldStepMostlyStill)->Unit(benchmark::kMicrosecond);

void BM_BareVirtualUpdate(benchmark::State& state) {
    BareTickers bare;
    const std::vector<ho::Component*>& components = bare.components;
    for (auto _ : state) {
        for (ho::Component* c : components) c->update();
        benchmark::ClobberMemory();
    }
    long long total = 0;
    for (ho::Component* c : components) total += static_cast<Ticker*>(c)->ticks;
    benchmark::DoNotOptimize(total);
    report_per_component(state);
}
BENCHMARK(BM_BareVirtualUpdate)->Unit(benchmark::kMicrosecond);

// The same passes a frame makes (fixed_update at 50 steps a second, update, late_update) without
// the engine's checks: separates the cost of the extra passes from the cost of the bookkeeping.
void BM_FramePasses_Bare(benchmark::State& state) {
    BareTickers bare;
    const std::vector<ho::Component*>& components = bare.components;
    double simulated = 0.0;
    double stepped = 0.0;
    for (auto _ : state) {
        simulated += frame_seconds;
        while (stepped + ho::Time::fixed_delta_time_default <= simulated + 1e-9) {
            stepped += ho::Time::fixed_delta_time_default;
            for (ho::Component* c : components) c->fixed_update();
        }
        for (ho::Component* c : components) c->update();
        for (ho::Component* c : components) c->late_update();
        benchmark::ClobberMemory();
    }
    long long total = 0;
    for (ho::Component* c : components) total += static_cast<Ticker*>(c)->ticks;
    benchmark::DoNotOptimize(total);
    report_per_component(state);
}
BENCHMARK(BM_FramePasses_Bare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
