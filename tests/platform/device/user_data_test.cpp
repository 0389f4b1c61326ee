/*
 * Checks where the game keeps a player's files: data and cache folders worked out from environment
 * variables, private temporary folders, and the one-time move of older saves. The folder lookups
 * read a map in place of the real environment, while the other tests work on real files under the
 * system's temporary folder. The move tests share a fixture that lays out an older folder before
 * each test and removes the whole tree after it, so each starts from the same files.
 */
#include "platform/device/user_data.h"

#include "platform/core/log.h"
#include "platform/device/environment_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// Makes the folder but leaves removing it to the caller; a leftover under the same random number
// is cleared away first.
fs::path fresh_folder() {
    auto dir = fs::temp_directory_path() / ("hollowoak-user-data-" + std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A file that is missing or cannot be opened reads as an empty string, so comparing with the
// expected text also checks that the file is there.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UserFolders, FollowTheDesktopsVariables) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::optional<fs::path> data, cache;
    };
    // Data and cache are settled apart: in the last row XDG_DATA_HOME is enough for data, but with
    // no HOME there is nothing to place the cache under.
    const Case cases[] = {
        {"home only", {{"HOME", "/home/ann"}}, "/home/ann/.local/share/HollowOak", "/home/ann/.cache/hollowoak"},
        {"XDG folders win",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"}},
         "/data/HollowOak",
         "/cache/hollowoak"},
        {"empty and relative XDG values are ignored",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "cache"}},
         "/home/ann/.local/share/HollowOak",
         "/home/ann/.cache/hollowoak"},
        {"nothing set", {}, std::nullopt, std::nullopt},
        {"a relative HOME names nothing", {{"HOME", "."}}, std::nullopt, std::nullopt},
        {"no HOME, XDG data only", {{"XDG_DATA_HOME", "/data"}}, "/data/HollowOak", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ho::UserFolders folders = ho::user_folders(test::environment(c.environment));
        EXPECT_EQ(folders.data, c.data);
        EXPECT_EQ(folders.cache, c.cache);
    }
}

TEST(UserFolders, ATemporaryFolderIsNewAndPrivate) {
    const fs::path a = ho::make_temporary_folder();
    const fs::path b = ho::make_temporary_folder();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), fs::temp_directory_path());
    // The mask drops the set-id and sticky bits, leaving the nine access bits; owner_all then
    // means that group and others have none.
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::remove_all(a);
    fs::remove_all(b);
}

// The folder earlier versions used, one level deeper, holding a store whose journal has what the
// store file does not yet.
struct OlderSaves : ::testing::Test {
    void SetUp() override {
        data = fresh_folder() / "HollowOak";
        older = data / "HollowOak";
        fs::create_directories(older / "navmesh");
        write(older / "prefs.db", "store");
        write(older / "prefs.db-wal", "journal");
        write(older / "prefs.consent.json", "answer");
        write(older / "navmesh" / "level-1.navmesh", "mesh");
    }
    // data lies one level inside the fresh folder, so the parent is what has to go.
    void TearDown() override { fs::remove_all(data.parent_path()); }
    fs::path data, older;
};

TEST_F(OlderSaves, MoveUpWithTheirJournalAndAnswer) {
    ho::LogCapture log;
    EXPECT_EQ(ho::saves_folder_after_moving_older(data, "prefs.db"), data);
    EXPECT_EQ(read(data / "prefs.db"), "store");
    EXPECT_EQ(read(data / "prefs.db-wal"), "journal");
    EXPECT_EQ(read(data / "prefs.consent.json"), "answer");
    EXPECT_FALSE(fs::exists(older)) << "the older folder and its navigation cache are gone";
    EXPECT_EQ(log.count("saves moved"), 1u);
    // Done once: the next start finds the store in its place and moves nothing.
    EXPECT_EQ(ho::saves_folder_after_moving_older(data, "prefs.db"), data);
}

TEST_F(OlderSaves, StayWhenTheFolderHasAStoreOfItsOwn) {
    write(data / "prefs.db", "newer store");
    EXPECT_EQ(ho::saves_folder_after_moving_older(data, "prefs.db"), data);
    EXPECT_EQ(read(data / "prefs.db"), "newer store");
    EXPECT_EQ(read(older / "prefs.db"), "store") << "a player's older saves are never removed";
}

TEST_F(OlderSaves, AMoveCutShortGoesOnNextStart) {
    // The journal arrived, then the game was killed before the store followed it.
    fs::rename(older / "prefs.db-wal", data / "prefs.db-wal");
    // A journal alone must not pass for a store in place: the move has to go on with the store and
    // the answer, and keep the journal that already arrived.
    EXPECT_EQ(ho::saves_folder_after_moving_older(data, "prefs.db"), data);
    EXPECT_EQ(read(data / "prefs.db"), "store");
    EXPECT_EQ(read(data / "prefs.db-wal"), "journal");
    EXPECT_EQ(read(data / "prefs.consent.json"), "answer");
}

}  // namespace
