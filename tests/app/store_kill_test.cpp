// The game killed with SIGKILL at random moments while every frame changes saved progress: each
// time, the store must open, pass SQLite's integrity check and hold whole flushes only.

#include "app/run_binary.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int lanes = 10;          // stores killed side by side
constexpr int kills_per_lane = 10;  // 100 kills in all
constexpr int scripted_frames = 10000;

// Frame f stores f under three keys; one flush writes all three, so a store holding different
// values under them kept part of a flush.
std::string every_frame_script() {
    std::string text = "# every frame changes three saved keys\n";
    for (int f = 0; f < scripted_frames; ++f)
        text += fmt::format("{0} pref coins {0}\n{0} pref Nuts {0}\n{0} pref health {0}\n", f);
    return text;
}

struct Found {
    std::string integrity;
    std::map<std::string, double> values;
    std::string problem;  // set when the file could not be read at all
};

Found look_into(const fs::path& file) {
    Found found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        found.problem = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return found;
    }
    sqlite3_busy_timeout(db, 2000);
    auto rows = [&](const char* sql, auto each) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            found.problem = std::string(sql) + ": " + sqlite3_errmsg(db);
            return;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) each(statement);
        sqlite3_finalize(statement);
    };
    rows("PRAGMA integrity_check", [&](sqlite3_stmt* s) { found.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)); });
    // A store killed before its first frame may hold no table yet.
    bool has_table = false;
    rows("SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", [&](sqlite3_stmt*) { has_table = true; });
    if (has_table)
        rows("SELECT key, value FROM prefs", [&](sqlite3_stmt* s) {
            found.values[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_double(s, 1);
        });
    sqlite3_close(db);
    return found;
}

// Until the store's -wal holds `bytes` (or `patience` runs out). Every frame's flush appends to it
// until SQLite folds it back into the file (at about 4 MB) and starts over, so a random size is a
// random moment of play however fast the build runs; a sanitizer build also takes a while to start.
void wait_for_wal(const fs::path& store, std::uintmax_t bytes, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    const fs::path wal = store.string() + "-wal";
    std::error_code error;
    while (std::chrono::steady_clock::now() < until) {
        const auto size = fs::file_size(wal, error);
        if (!error && size >= bytes) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

struct LaneResult {
    std::vector<std::string> failures;
    int kills_after_a_flush = 0;
};

// One store, killed again and again. Each run also sets "levelload" to its round before its first
// frame, so the store must hold this round's value or the one before.
LaneResult run_lane(int lane, const fs::path& folder, const std::string& script, unsigned seed) {
    LaneResult result;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> early_ms(0, 1500);  // while starting, opening or creating the store
    std::uniform_int_distribution<std::uintmax_t> wal_bytes(1, 3500000);  // while playing
    const fs::path store = folder / ("lane" + std::to_string(lane) + ".db");
    std::optional<int> levelload;  // the last value the store was seen holding
    for (int round = 0; round < kills_per_lane; ++round) {
        const std::string where = fmt::format("lane {} round {}: ", lane, round);
        const int level = round % 10;
        const pid_t game = test::start_game({"--headless", "--frames", "2000000000", "--prefs", store.string(), "--pref",
                                             fmt::format("levelload={}", level), "--script", script});
        if (game < 0) {
            result.failures.push_back(where + "the game did not start");
            continue;
        }
        if (round % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(early_ms(random)));
        } else {
            wait_for_wal(store, wal_bytes(random), std::chrono::seconds(30));
        }
        kill(game, SIGKILL);
        int status = 0;
        waitpid(game, &status, 0);
        if (!WIFSIGNALED(status)) result.failures.push_back(where + "the game ended before it was killed");

        if (!fs::exists(store)) continue;  // killed before the store was made
        const Found found = look_into(store);
        if (!found.problem.empty()) {
            result.failures.push_back(where + found.problem);
            continue;
        }
        if (found.integrity != "ok") result.failures.push_back(where + "integrity check: " + found.integrity);
        const auto& v = found.values;
        const bool any = v.count("coins") || v.count("Nuts") || v.count("health");
        if (any) {
            if (!(v.count("coins") && v.count("Nuts") && v.count("health") && v.at("coins") == v.at("Nuts") &&
                  v.at("coins") == v.at("health")))
                result.failures.push_back(where + fmt::format("part of a flush: coins {} Nuts {} health {}",
                                                              v.count("coins") ? v.at("coins") : -1,
                                                              v.count("Nuts") ? v.at("Nuts") : -1,
                                                              v.count("health") ? v.at("health") : -1));
        }
        if (v.count("levelload")) {
            const int stored = static_cast<int>(v.at("levelload"));
            if (stored != level && (!levelload || stored != *levelload))
                result.failures.push_back(where + fmt::format("levelload {} is neither this run's {} nor the last one's", stored, level));
            if (stored == level && any && v.at("coins") > 0) ++result.kills_after_a_flush;
            levelload = stored;
        } else if (levelload) {
            result.failures.push_back(where + "levelload, saved before, is gone");
        }
    }
    return result;
}

TEST(StoreUnderKills, EveryKillLeavesAWholeStore) {
    const fs::path folder = test::fresh_folder("kills");
    const fs::path script = folder / "every_frame.txt";
    test::write_file(script, every_frame_script());

    std::vector<LaneResult> results(lanes);
    std::vector<std::thread> threads;
    std::random_device seed;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back([&, lane, s = seed()] { results[static_cast<std::size_t>(lane)] = run_lane(lane, folder, script.string(), s); });
    for (auto& t : threads) t.join();

    int kills_after_a_flush = 0;
    for (const auto& r : results) {
        for (const auto& failure : r.failures) ADD_FAILURE() << failure;
        kills_after_a_flush += r.kills_after_a_flush;
    }
    RecordProperty("kills_after_a_flush", kills_after_a_flush);
    // Three kills in four are aimed at play; if few landed there, the test proved little.
    EXPECT_GT(kills_after_a_flush, lanes * kills_per_lane / 2);
    fs::remove_all(folder);
}

// Two games started together on a path where no store exists yet: each keeps its session and its key.
// (Their start-ups rarely meet at the very moment of creation; the store's own test lines up eight
// processes on it.)
TEST(TwoGames, CreatingANewStoreTogetherBothKeepTheirKeys) {
    const fs::path folder = test::fresh_folder("two-games");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const fs::path store = folder / ("prefs" + std::to_string(round) + ".db");
        std::vector<pid_t> games;
        std::vector<fs::path> errs;
        for (int game = 1; game <= 2; ++game) {
            errs.push_back(folder / fmt::format("err{}-{}.txt", round, game));
            games.push_back(test::start_game({"--headless", "--frames", "300", "--prefs", store.string(), "--pref",
                                              fmt::format("unlock{}={}", game, game)},
                                             "/dev/null", errs.back().c_str()));
        }
        for (std::size_t i = 0; i < games.size(); ++i) {
            int status = 0;
            waitpid(games[i], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(test::read_file(errs[i]).find("[error]"), std::string::npos) << test::read_file(errs[i]);
        }
        const Found found = look_into(store);
        EXPECT_EQ(found.values.count("unlock1") ? found.values.at("unlock1") : 0, 1);
        EXPECT_EQ(found.values.count("unlock2") ? found.values.at("unlock2") : 0, 2);
    }
    fs::remove_all(folder);
}

}  // namespace
