// The looping autopilot goes on as a player would once a level ends (NEXT and the menu's level
// buttons after a clear, RESTART after a failure), attaches to each new scene and plays it; the dump
// lists what it played and the memory the run held.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

class AutopilotLoop : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("autopilot-loop"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    nlohmann::json run(const std::string& args) {
        auto result = test::run_game("--headless --dump --prefs '" + (folder / "prefs.db").string() + "' " + args, folder);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.exit_code == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
    }

    std::filesystem::path folder;
};

// From a fresh install's menu: level 1 and level 2 cleared, each time back through the menu's level
// buttons, and level 3 under way (past its start panel) by the end of the run.
TEST_F(AutopilotLoop, LevelsChainThroughTheMenuAndTheAutopilotPlaysEachNewOne) {
    auto dump = run("--autopilot-loop --frames 4800");
    ASSERT_FALSE(dump.is_null());
    const auto& pilot = dump["autopilot"];
    const auto& loop = pilot["loop"];
    ASSERT_EQ(loop["played"], 2) << loop.dump(1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loop["levels"][i]["level"], i + 1);
        EXPECT_EQ(loop["levels"][i]["outcome"], "cleared");
    }
    EXPECT_LT(loop["levels"][0]["frame"].get<int>(), loop["levels"][1]["frame"].get<int>());

    EXPECT_EQ(dump["scene"]["index"], 1);
    EXPECT_EQ(dump["prefs"]["levelload"], 2);
    EXPECT_EQ(dump["prefs"]["levelclear"], 2) << "NEXT pressed after each clear";
    EXPECT_EQ(dump["prefs"]["coins"], 100);
    EXPECT_EQ(pilot["level"], 3);
    EXPECT_EQ(pilot["outcome"], "running");
    EXPECT_EQ(dump["level_screen"]["panel"], 0) << "level 3's start panel played through";
    EXPECT_GE(pilot["step_index"].get<int>(), 2) << pilot.dump(1);

    // A minute in, and at the end.
    const auto& memory = loop["memory"];
    EXPECT_EQ(memory["first_minute"]["frame"], 3600);
    EXPECT_EQ(memory["end"]["frame"], 4800);
    EXPECT_GT(memory["first_minute"]["peak_kb"].get<long>(), 0);
    EXPECT_GE(memory["end"]["peak_kb"].get<long>(), memory["first_minute"]["peak_kb"].get<long>());
    EXPECT_GE(memory["peak_ratio"].get<double>(), 1.0);
}

// A squirrel too dry to live fails level 1 at once: RESTART loads the level again and the autopilot
// plays it again. Its run, recorded, replays to the same state, scene loads and all.
TEST_F(AutopilotLoop, AFailedLevelIsRestartedAndPlayedAgainAndReplaysFromItsRecording) {
    const std::string dry = "--scene level --level 0 --pref watergain=0.01 --frames 130";
    const auto recording = folder / "loop.txt";
    auto dump = run(dry + " --autopilot-loop --record '" + recording.string() + "'");
    ASSERT_FALSE(dump.is_null());
    const auto& loop = dump["autopilot"]["loop"];
    ASSERT_GE(loop["played"].get<int>(), 3) << loop.dump(1);
    EXPECT_EQ(loop["cleared"], 0);
    int last_frame = -1;
    for (const auto& level : loop["levels"]) {
        EXPECT_EQ(level["level"], 1);
        EXPECT_EQ(level["outcome"], "failed");
        EXPECT_GT(level["frame"].get<int>(), last_frame);
        last_frame = level["frame"].get<int>();
    }
    EXPECT_TRUE(loop["memory"]["first_minute"].is_null()) << "the run is shorter than a minute";
    EXPECT_NE(test::read_file(recording).find("press Play_Screen.Reload_scen"), std::string::npos);

    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(folder / (std::string("prefs.db") + suffix));
    auto replayed = run(dry + " --script '" + recording.string() + "'");
    ASSERT_FALSE(replayed.is_null());
    EXPECT_EQ(replayed["state_hash"], dump["state_hash"]);
    EXPECT_EQ(replayed["player"], dump["player"]);
}

}  // namespace
