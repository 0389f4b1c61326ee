// The autopilot plays each level it has a plan for from a fresh store through the player's controls,
// and clears it inside the level's time limit; a run of it recorded replays to the same state.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <iterator>
#include <future>
#include <string>
#include <vector>

namespace {

struct AutopilotLevel {
    int levelload;
    double time_limit;
    // What the level's goal counts, beyond the cleared panel.
    std::function<void(const nlohmann::json& dump)> also = [](const nlohmann::json&) {};
};

std::string level_args(int levelload, int frames, const std::filesystem::path& store) {
    return "--headless --scene level --autopilot --dump --frames " + std::to_string(frames) + " --level " +
           std::to_string(levelload) + " --prefs '" + store.string() + "'";
}

// What a level that was not cleared was doing: enough to see where the autopilot went wrong.
std::string level_state(const nlohmann::json& dump) {
    nlohmann::json state;
    for (const char* section : {"level_screen", "player", "autopilot", "level_director", "food"})
        if (dump.contains(section)) state[section] = dump[section];
    return state.dump(1);
}

TEST(Autopilot, ClearsEachLevelInsideItsTimeLimit) {
    const AutopilotLevel all_levels[] = {
        {0, 240.0},
        {1, 240.0,
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["player"]["health"].get<double>(), 99.0);
             EXPECT_GE(dump["player"]["water"].get<double>(), 0.9);
         }},
        {2, 360.0,
         [](const nlohmann::json& dump) {
             EXPECT_GE(dump["level_director"]["level_counter_lvl3"].get<int>(), 10) << "five items, two entries each";
             EXPECT_LE(dump["player"]["health"].get<double>(), 99.2) << "nothing eaten on the way";
         }},
        {3, 240.0,
         [](const nlohmann::json& dump) {
             // Beaten is dead: each replaced by its body, so neither is among the active creatures.
             for (const char* field : {"Enemy_1", "Enemy_2"})
                 EXPECT_LT(dump["level_director"]["fills"][field].get<double>(), 0.1) << field;
             for (const auto& c : dump["creatures"]) EXPECT_NE(c["kind"], "enemy") << c["name"];
         }},
        {4, 360.0},
        {5, 240.0,
         [](const nlohmann::json& dump) {
             EXPECT_GT(dump["level_director"]["fills"]["partner_lvl6"].get<double>(), 0.5) << "she ate";
             bool eating = false;
             for (const auto& line : dump["log"]) eating = eating || line == "eating";
             EXPECT_TRUE(eating);
         }},
        {6, 240.0},
        {7, 240.0},
        {8, 240.0},
        {9, 240.0},
    };
    const std::vector<AutopilotLevel> levels(std::begin(all_levels), std::end(all_levels));
    // In parallel, each in its own folder; the frames give the level's whole limit and more, as the
    // run ends by itself once the outcome shows.
    std::vector<std::future<test::RunResult>> runs;
    std::vector<std::filesystem::path> folders;
    for (const auto& level : levels) {
        folders.push_back(test::fresh_folder("autopilot-" + std::to_string(level.levelload)));
        const int frames = static_cast<int>((level.time_limit + 30.0) * 60.0);
        const std::string args = level_args(level.levelload, frames, folders.back() / "prefs.db");
        runs.push_back(std::async(std::launch::async, [args, folder = folders.back()] { return test::run_game(args, folder); }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const AutopilotLevel& level = levels[i];
        SCOPED_TRACE("level " + std::to_string(level.levelload + 1));
        const test::RunResult result = runs[i].get();
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto dump = nlohmann::json::parse(result.out);
        const auto& pilot = dump["autopilot"];
        ASSERT_EQ(pilot["outcome"], "cleared") << level_state(dump);
        EXPECT_EQ(pilot["level"], level.levelload + 1);
        EXPECT_EQ(dump["level_screen"]["panel"], 2);
        EXPECT_LT(pilot["seconds"].get<double>(), level.time_limit);
        level.also(dump);
        std::filesystem::remove_all(folders[i]);
    }
}

TEST(Autopilot, ARecordedRunReplaysToTheSameState) {
    auto folder = test::fresh_folder("autopilot-record");
    // Level 2 from its start panel through the first bite: presses, the stick and the walk.
    const std::string recorded_args = level_args(1, 700, folder / "a.db") + " --record '" + (folder / "rec.txt").string() + "'";
    auto recorded = test::run_game(recorded_args, folder);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
    const std::string recording = test::read_file(folder / "rec.txt");
    EXPECT_NE(recording.find("press Play_Screen.Onclick_Playscreen 0"), std::string::npos) << recording;
    EXPECT_NE(recording.find("axis Vertical"), std::string::npos) << recording;

    auto replayed = test::run_game("--headless --scene level --level 1 --dump --frames 700 --prefs '" +
                                       (folder / "b.db").string() + "' --script '" + (folder / "rec.txt").string() + "'",
                                   folder);
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    const auto a = nlohmann::json::parse(recorded.out), b = nlohmann::json::parse(replayed.out);
    EXPECT_EQ(a["state_hash"], b["state_hash"]);
    EXPECT_EQ(a["player"], b["player"]);
    EXPECT_FALSE(b.contains("autopilot")) << "the replay is the script alone";
    std::filesystem::remove_all(folder);
}

}  // namespace
