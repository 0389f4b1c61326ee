// The dump's state_hash is a checked property: each level script lands on the hash pinned here, in
// the release build and in the sanitizer build alike (their floats agree bit for bit), so a change
// that moves anything in the world, by a single bit, shows here.
//
// When a change is meant to move the world (a level script re-recorded, the woodland changed), print
// the table's new rows from the release build and paste them over the rows below:
//   for n in 1 2 3; do f=$(sed -n "s/.*level$n.txt\", \([0-9]*\).*/\1/p" tests/app/state_hash_test.cpp); rm -f /tmp/h.db; build/release/app/hollowoak --headless --scene 1 --level $((n-1)) --frames $f --prefs /tmp/h.db --script content/scripts/level$n.txt --dump 2>/dev/null | python3 -c "import json,sys; print('        {\"level$n.txt\", $f, \"' + json.load(sys.stdin)['state_hash'] + '\"},')"; done

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct PinnedRun {
    const char* script;
    int frames;
    const char* state_hash;
};

TEST(StateHash, EachLevelScriptLandsOnItsPinnedHash) {
    const PinnedRun runs[] = {
        {"level1.txt", 1950, "ad110b3e14f3bc08"},
        {"level2.txt", 1400, "8919ce2185c3f9eb"},
        {"level3.txt", 7700, "77eef6e58b7134b1"},
    };
    for (int level = 0; level < 3; ++level) {
        const PinnedRun& run = runs[level];
        auto folder = test::fresh_folder("state-hash");
        auto result = test::run_game("--headless --scene 1 --dump --level " + std::to_string(level) + " --frames " +
                                         std::to_string(run.frames) + " --prefs '" + (folder / "prefs.db").string() +
                                         "' --script '" + HO_CONTENT_DIR + "/scripts/" + run.script + "'",
                                     folder);
        ASSERT_EQ(result.exit_code, 0) << run.script << "\n" << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["state_hash"], run.state_hash) << run.script;
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
