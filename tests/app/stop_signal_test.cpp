// A headless run asked to stop from outside (Ctrl-C, a service manager) and one whose scene cannot
// be reached: each ends at once with its own exit code, its store, recording and dump finished.

#include "app/run_binary.h"
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Frame f stores f as the coins, so the store shows which frame's flush it holds.
std::string coins_every_frame(int frames) {
    std::string text;
    for (int f = 0; f < frames; ++f) text += fmt::format("{0} pref coins {0}\n", f);
    return text;
}

TEST(StopSignal, AHeadlessRunStopsAtTheFramesEndWithItsStoreRecordingAndDumpFinished) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path folder = test::fresh_folder("stop-signal");
        test::write_file(folder / "coins.txt", coins_every_frame(100000));
        const fs::path store = folder / "prefs.db", recording = folder / "rec.txt", out = folder / "out.txt";
        const pid_t game = test::start_game({"--headless", "--frames", "100000", "--prefs", store.string(), "--script",
                                             (folder / "coins.txt").string(), "--record", recording.string(), "--dump"},
                                            out.c_str());
        ASSERT_GT(game, 0);
        // Under way once its recording holds the first frame's lines.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (test::read_file(recording).find("\n0 ") == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(game, signal);
        int status = 0;
        waitpid(game, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);

        const auto dump = nlohmann::json::parse(test::read_file(out));
        const int frame = dump["frame"];
        EXPECT_LT(frame, 100000);
        EXPECT_EQ(dump["prefs"]["coins"], frame - 1) << "the last frame's value was stored";
        const std::string recorded = test::read_file(recording);
        EXPECT_NE(recorded.find(fmt::format("# {} frames", frame)), std::string::npos) << recorded.substr(recorded.size() - 200);
        ho::LogCapture log;
        EXPECT_EQ(ho::PrefStore::open(store)->get_int("coins"), frame - 1);
        fs::remove_all(folder);
    }
}

// The autopilot goes on to the level scene from the menu; with the level scene gone it cannot, and
// the run says so once and fails instead of pressing on for every frame left.
TEST(StopSignal, AHeadlessRunWhoseSceneCannotLoadEndsWithOneLineAndFails) {
    const fs::path folder = test::fresh_folder("missing-scene");
    fs::copy(HO_CONTENT_DIR, folder / "content", fs::copy_options::recursive);
    fs::remove(folder / "content" / "scenes" / "level.json");
    auto result = test::run_game(fmt::format("--headless --frames 4000 --autopilot-loop --prefs '{}' --content '{}'",
                                             (folder / "prefs.db").string(), (folder / "content").string()),
                                 folder);
    EXPECT_EQ(result.exit_code, 1) << result.err.substr(0, 2000);
    std::size_t lines = 0;
    for (std::size_t at = result.err.find("cannot be loaded"); at != std::string::npos;
         at = result.err.find("cannot be loaded", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << result.err.substr(0, 2000);
    std::size_t errors = 0;
    for (std::size_t at = result.err.find("[error]"); at != std::string::npos; at = result.err.find("[error]", at + 1)) ++errors;
    EXPECT_LE(errors, 3u) << result.err.substr(0, 3000);
    fs::remove_all(folder);
}

}  // namespace
