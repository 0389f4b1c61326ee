// The dump's state_hash is a checked property: each level script lands on the hash pinned here, in
// the release build and in the sanitizer build alike (their floats agree bit for bit), so a change
// that moves anything in the world, by a single bit, shows here.
//
// When a change is meant to move the world (the squirrel's controls, the creatures, the level scene),
// record the level scripts again: tools/record_levels.py writes them and these rows from the release
// build.

#include "app/level_script.h"
#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct PinnedRun {
    const char* script;
    const char* state_hash;
};

TEST(StateHash, EachLevelScriptLandsOnItsPinnedHash) {
    const PinnedRun runs[] = {
        {"level1.txt", "641f75d6bc8718d9"},
        {"level2.txt", "3e568ac06e6e9e06"},
        {"level3.txt", "710c2ee0ab13e62e"},
    };
    for (int level = 0; level < 3; ++level) {
        const PinnedRun& run = runs[level];
        const int frames = test::recorded_frames(run.script);
        ASSERT_GT(frames, 0) << run.script << " is no recording";
        auto folder = test::fresh_folder("state-hash");
        auto result = test::run_game("--headless --scene 1 --dump --level " + std::to_string(level) + " --frames " +
                                         std::to_string(frames) + " --prefs '" + (folder / "prefs.db").string() +
                                         "' --script '" + test::level_script(run.script).string() + "'",
                                     folder);
        ASSERT_EQ(result.exit_code, 0) << run.script << "\n" << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["state_hash"], run.state_hash) << run.script;
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
