// Where a run keeps its store and caches: a player's progress only in a plain windowed start.

#include "app/run_binary.h"
#include "app/store_place.h"
#include "platform/device/environment_table.h"
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. The windowed start below reads it to hand most of
// the test's own environment on to the game.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Compares path text only, so neither path has to exist and links are not followed. `/tmp/a/x`
// against `/tmp/a` gives `x`, which is inside; `/tmp/ab` gives `../ab`, which is not, though a
// plain prefix test would accept it. A folder counts as inside itself, and an empty result means
// the two have no relative path.
bool inside(const fs::path& file, const fs::path& folder) {
    const auto rel = file.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

// Lists folders as well as files, so an empty result means that not even a bare folder was made.
// The folder itself must exist, or the iterator throws.
std::vector<fs::path> files_under(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) out.push_back(entry.path());
    return out;
}

// Asks for the store's place in this process, with an environment table built by each test, so no
// game has to be started.
class StorePlaceTest : public ::testing::Test {
protected:
    void SetUp() override { home = test::fresh_folder("store-place"); }
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

TEST_F(StorePlaceTest, APlainStartOpensThePlayersStoreAndCachesApart) {
    // Default options stand for a plain start. With HOME alone given, the places are the usual XDG
    // defaults beneath it.
    const game::StorePlace place = game::choose_store_place({}, test::environment({{"HOME", home.string()}}));
    EXPECT_EQ(place.store_file, home / ".local/share/HollowOak/prefs.db");
    EXPECT_EQ(place.nav_cache, home / ".cache/hollowoak/navmesh");
    EXPECT_TRUE(fs::is_directory(place.nav_cache));
    EXPECT_TRUE(place.scratch.empty()) << "the player's store is kept";
}

TEST_F(StorePlaceTest, WithNoUsableHomeAPlayerSavesInATemporaryFolder) {
    // No folder can be made beneath a regular file, whatever the user's rights, so this HOME fails
    // even for root.
    test::write_file(home / "a file", "");
    const std::map<std::string, std::string> environments[] = {{}, {{"HOME", (home / "a file").string()}}};
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.empty() ? "no HOME" : "HOME is a file");
        // Made anew for each environment, so the counts below cover a single call.
        ho::LogCapture log;
        const game::StorePlace place = game::choose_store_place({}, test::environment(environment));
        EXPECT_TRUE(inside(place.store_file, fs::temp_directory_path())) << place.store_file;
        EXPECT_FALSE(inside(place.store_file, fs::current_path())) << "never the working folder";
        EXPECT_TRUE(fs::is_directory(place.store_file.parent_path()));
        EXPECT_EQ(log.count("no usable home folder"), 1u);
        EXPECT_EQ(log.lines().size(), 1u) << "one line says it all";
        // TearDown deletes only `home`, so the folder made for this environment has to go here.
        fs::remove_all(place.store_file.parent_path());
    }
}

TEST_F(StorePlaceTest, DevelopersRunsGetAFreshStoreOfTheirOwn) {
    // Each case changes the default options through a plain function pointer, which the lambdas
    // convert to because they capture nothing.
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
        // The ScratchFolder above lives only between its braces, so its destructor has already run
        // when this looks.
        EXPECT_FALSE(fs::exists(place.scratch));
    }
    // Checked after all the cases, so a single folder left in HOME by one of them fails here.
    EXPECT_TRUE(files_under(home).empty());

    // Headless alone led to a scratch folder above; a named store file overrides that.
    // XDG_CACHE_HOME is set to show that it does not draw the mesh cache away from the store
    // either.
    game::RunOptions named;
    named.headless = true;
    named.prefs_file = (home / "mine.db").string();
    const game::StorePlace place = game::choose_store_place(named, test::environment({{"XDG_CACHE_HOME", (home / "cache").string()}}));
    EXPECT_EQ(place.store_file, home / "mine.db");
    EXPECT_EQ(place.nav_cache, home / "navmesh") << "beside a store of the caller's choosing";
    EXPECT_TRUE(place.scratch.empty());
}

// The game's own binary under a home of the test's making.
class StoreFolders : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("store-folders"); }
    void TearDown() override { fs::remove_all(folder); }

    // Clears the XDG folders inherited from whoever runs the tests, since they would take
    // precedence over HOME. `more_env` comes after the clearing, so a caller can still set them
    // again.
    test::RunResult run(const fs::path& home, const std::string& args, const std::string& more_env = "") {
        return test::run_game(args, folder, "env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME='" + home.string() + "' " + more_env);
    }
    fs::path folder;
};

TEST_F(StoreFolders, AHeadlessRunWithValuesLeavesHomeUntouched) {
    const fs::path home = folder / "home";
    // Must exist before the run, because files_under throws on a missing folder.
    fs::create_directories(home);
    const fs::path log_file = folder / "run.log";
    auto result = run(home, "--headless --frames 30 --pref coins=99999 --dump --log '" + log_file.string() + "'");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["prefs"]["coins"], 99999);
    EXPECT_TRUE(files_under(home).empty());

    std::smatch where;
    const std::string log = test::read_file(log_file);
    // Group 1 is the store file, up to the first white space; its parent is the folder that must
    // be gone.
    ASSERT_TRUE(std::regex_search(log, where, std::regex("a fresh store for this run: (\\S+)"))) << log;
    EXPECT_FALSE(fs::exists(fs::path(where[1].str()).parent_path())) << "the run's folder goes with it";
}

// A player's start: a window (SDL's offscreen one here), no options but the scene. It runs until
// the mesh is baked, then is asked to quit as a desktop would.
TEST_F(StoreFolders, APlayersStartSavesInTheDataFolderAndCachesInTheCacheFolder) {
    const fs::path home = folder / "home", data = folder / "data", cache = folder / "cache";
    std::vector<std::string> environment = {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string(),
                                            "XDG_CACHE_HOME=" + cache.string(), "SDL_VIDEODRIVER=offscreen",
                                            "ASAN_OPTIONS=detect_leaks=0"};
    // Skips the names set above, so none appears twice with two values. The prefix test drops
    // every XDG_ variable, not just the two folders.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name.rfind("XDG_", 0) != 0 && name != "SDL_VIDEODRIVER" && name != "ASAN_OPTIONS")
            environment.push_back(entry);
    }
    // Points into the strings of `environment`, which must not change until the spawn is done. The
    // closing null marks the end of the list.
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = HO_GAME_BINARY, scene = "--scene", level = "level";
    char* argv[] = {binary.data(), scene.data(), level.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, (folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&quiet, 2, (folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t game = 0;
    // posix_spawn returns the error number itself, 0 for success, and does not search PATH for the
    // binary.
    ASSERT_EQ(posix_spawn(&game, binary.c_str(), &quiet, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&quiet);

    // With the error code given, a cache folder not made yet yields an empty list instead of an
    // exception, so this can be polled from the start.
    auto meshes = [&] {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cache / "hollowoak" / "navmesh", ec))
            if (entry.path().extension() == ".navmesh") out.push_back(entry.path());
        return out;
    };
    int status = 0;
    bool exited = false;
    // Waits at most 600 times 200 ms, two minutes, and stops early if the game ends by itself.
    // WNOHANG makes waitpid return 0 while the game still runs.
    for (int i = 0; i < 600 && meshes().empty() && !exited; ++i) {
        exited = waitpid(game, &status, WNOHANG) == game;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Once waitpid has returned the game's id, that id may belong to another process, so each
    // later signal or wait depends on `exited`.
    if (!exited) {
        kill(game, SIGTERM);
        for (int i = 0; i < 600 && !exited; ++i) {
            exited = waitpid(game, &status, WNOHANG) == game;
            if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    // The last resort, with a blocking wait, so that no process is still writing when TearDown
    // deletes the folder.
    if (!exited) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    EXPECT_FALSE(meshes().empty()) << test::read_file(folder / "err.txt");
    EXPECT_TRUE(fs::is_regular_file(data / "HollowOak/prefs.db")) << "one HollowOak folder, not two";
    EXPECT_FALSE(fs::exists(data / "HollowOak/navmesh")) << "nothing baked beside the store";
    // The sound system may keep its own files in HOME; nothing of the game's goes there.
    std::error_code ec;
    // `ollow` matches both HollowOak and hollowoak, and the path is taken relative to `home` so
    // the folders above it cannot match. The test never creates `home`; if it is missing, the
    // error code leaves the loop empty.
    for (const auto& entry : fs::recursive_directory_iterator(home, ec))
        EXPECT_EQ(entry.path().lexically_relative(home).string().find("ollow"), std::string::npos)
            << entry.path() << ": the XDG folders are set";
}

}  // namespace
