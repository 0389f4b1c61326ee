// Where a run keeps its store and caches: a player's progress only in a plain windowed start.

#include "app/run_binary.h"
#include "app/store_place.h"
#include "platform/device/environment_table.h"
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& file, const fs::path& folder) {
    const auto rel = file.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

std::vector<fs::path> files_under(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) out.push_back(entry.path());
    return out;
}

class StorePlaceTest : public ::testing::Test {
protected:
    void SetUp() override { home = test::fresh_folder("store-place"); }
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

TEST_F(StorePlaceTest, APlainStartOpensThePlayersStoreAndCachesApart) {
    const game::StorePlace place = game::choose_store_place({}, test::environment({{"HOME", home.string()}}));
    EXPECT_EQ(place.store_file, home / ".local/share/HollowOak/prefs.db");
    EXPECT_EQ(place.nav_cache, home / ".cache/hollowoak/navmesh");
    EXPECT_TRUE(fs::is_directory(place.nav_cache));
    EXPECT_TRUE(place.scratch.empty()) << "the player's store is kept";
}

TEST_F(StorePlaceTest, WithNoUsableHomeAPlayerSavesInATemporaryFolder) {
    test::write_file(home / "a file", "");
    const std::map<std::string, std::string> environments[] = {{}, {{"HOME", (home / "a file").string()}}};
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.empty() ? "no HOME" : "HOME is a file");
        ho::LogCapture log;
        const game::StorePlace place = game::choose_store_place({}, test::environment(environment));
        EXPECT_TRUE(inside(place.store_file, fs::temp_directory_path())) << place.store_file;
        EXPECT_FALSE(inside(place.store_file, fs::current_path())) << "never the working folder";
        EXPECT_TRUE(fs::is_directory(place.store_file.parent_path()));
        EXPECT_EQ(log.count("no usable home folder"), 1u);
        EXPECT_EQ(log.lines().size(), 1u) << "one line says it all";
        fs::remove_all(place.store_file.parent_path());
    }
}

TEST_F(StorePlaceTest, DevelopersRunsGetAFreshStoreOfTheirOwn) {
    struct Case {
        const char* name;
        void (*set)(game::RunOptions&);
    };
    const Case cases[] = {
        {"--headless", [](game::RunOptions& o) { o.headless = true, o.frames = 1; }},
        {"--script", [](game::RunOptions& o) { o.script = "s.txt"; }},
        {"--autopilot", [](game::RunOptions& o) { o.autopilot = true; }},
        {"--autopilot-loop", [](game::RunOptions& o) { o.autopilot_loop = true; }},
        {"--level", [](game::RunOptions& o) { o.level = 2; }},
        {"--pref", [](game::RunOptions& o) { o.prefs.emplace_back("coins", "99999"); }},
        {"--frames", [](game::RunOptions& o) { o.frames = 600; }},
        {"--screenshot", [](game::RunOptions& o) { o.screenshot = "shot.png"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::RunOptions options;
        c.set(options);
        ho::LogCapture log;
        game::StorePlace place = game::choose_store_place(options, test::environment({{"HOME", home.string()}}));
        ASSERT_FALSE(place.scratch.empty());
        EXPECT_TRUE(inside(place.store_file, place.scratch));
        EXPECT_TRUE(inside(place.nav_cache, place.scratch));
        EXPECT_TRUE(log.contains(place.store_file.string())) << "the log says where";
        { game::ScratchFolder removed(place.scratch); }
        EXPECT_FALSE(fs::exists(place.scratch));
    }
    EXPECT_TRUE(files_under(home).empty());

    game::RunOptions named;
    named.headless = true;
    named.prefs_file = (home / "mine.db").string();
    const game::StorePlace place = game::choose_store_place(named, test::environment({{"XDG_CACHE_HOME", (home / "cache").string()}}));
    EXPECT_EQ(place.store_file, home / "mine.db");
    EXPECT_EQ(place.nav_cache, home / "cache/hollowoak/navmesh");
    EXPECT_TRUE(place.scratch.empty());
}

// The game's own binary under a home of the test's making.
class StoreFolders : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("store-folders"); }
    void TearDown() override { fs::remove_all(folder); }

    test::RunResult run(const fs::path& home, const std::string& args, const std::string& more_env = "") {
        return test::run_game(args, folder, "env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME='" + home.string() + "' " + more_env);
    }
    fs::path folder;
};

TEST_F(StoreFolders, AHeadlessRunWithValuesLeavesHomeUntouched) {
    const fs::path home = folder / "home";
    fs::create_directories(home);
    const fs::path log_file = folder / "run.log";
    auto result = run(home, "--headless --frames 30 --pref coins=99999 --dump --log '" + log_file.string() + "'");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["prefs"]["coins"], 99999);
    EXPECT_TRUE(files_under(home).empty());

    std::smatch where;
    const std::string log = test::read_file(log_file);
    ASSERT_TRUE(std::regex_search(log, where, std::regex("a fresh store for this run: (\\S+)"))) << log;
    EXPECT_FALSE(fs::exists(fs::path(where[1].str()).parent_path())) << "the run's folder goes with it";
}

TEST_F(StoreFolders, TheNavigationCacheGoesToTheCacheFolder) {
    const fs::path home = folder / "home", cache = folder / "cache", store = folder / "store" / "prefs.db";
    fs::create_directories(store.parent_path());
    auto result = run(home, "--headless --frames 3 --scene level --prefs '" + store.string() + "'",
                      "XDG_CACHE_HOME='" + cache.string() + "'");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<fs::path> meshes;
    for (const fs::path& f : files_under(cache / "hollowoak" / "navmesh"))
        if (f.extension() == ".navmesh") meshes.push_back(f);
    EXPECT_FALSE(meshes.empty());
    EXPECT_FALSE(fs::exists(store.parent_path() / "navmesh")) << "nothing baked beside the store";
    EXPECT_FALSE(fs::exists(home));
}

}  // namespace
