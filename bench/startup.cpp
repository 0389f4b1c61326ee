// Start to the first menu frame, headless: the whole process, as a player's launch would pay it.
// For scale, the same process asked only for --help (no world, no store, no scene). And start
// straight into the level scene, through its first physics step, its navigation mesh read from the
// cache beside the store (the first run, not measured, bakes it).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string prefs_file() {
    static const std::string path = (std::filesystem::temp_directory_path() / "hollowoak-bench-startup.db").string();
    return path;
}

void run(const std::string& args) {
    std::string command = std::string("'") + HO_GAME_BINARY + "' " + args + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::abort();
}

void BM_StartToFirstMenuFrame(benchmark::State& state) {
    for (auto _ : state) run("--headless --frames 1 --prefs '" + prefs_file() + "'");
}
BENCHMARK(BM_StartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_StartToLevelWithCachedMesh(benchmark::State& state) {
    const std::string args = "--headless --frames 2 --scene level --prefs '" + prefs_file() + "'";
    run(args);
    for (auto _ : state) run(args);
}
BENCHMARK(BM_StartToLevelWithCachedMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ProcessWithoutWorld(benchmark::State& state) {
    for (auto _ : state) run("--help");
}
BENCHMARK(BM_ProcessWithoutWorld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
