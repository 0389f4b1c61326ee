/*
 * Opens the store on paths prepared to be damaged, empty, locked or not files at all, and checks
 * which outcome follows. Damaged content is set aside under a ".damaged-" name and a fresh store
 * saves in its place; an empty file is simply used; what cannot be opened is left where it is
 * while the store works in memory. Tests that count errors start their LogCapture after the
 * preparation, so only the store under test is counted. Those that loop over a table use a new
 * TempFolder for each row, so that one row's copies are not found by the next.
 */
#include "platform/prefs/damaged_file.h"
#include "platform/prefs/pref_store.h"

#include "platform/core/log.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>

namespace ho {
namespace {

using namespace prefs_test;

// A real store file with enough keys to span many pages, closed cleanly.
void write_big_store(const fs::path& file) {
    auto store = PrefStore::open(file);
    // Nothing is flushed here; the values reach the file when the store is destroyed on return.
    for (int i = 0; i < 400; ++i) store->set_int("key number " + std::to_string(i), i);
}

void make_raw_db(const fs::path& file, const std::string& sql) {
    // Goes past PrefStore to build a valid SQLite file of a shape the store would not create
    // itself.
    RawDb raw(file);
    raw.exec(sql);
}

std::string garbage(std::size_t size) {
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// Three kinds of damage: files that are not SQLite databases, sound databases with the wrong
// tables, and real stores that lost or changed bytes. The table keyed by two columns does have key
// and value, but one key could fill several rows with different slots, so the column names alone
// do not make it a store.
const DamageCase damage_cases[] = {
    {"garbage bytes", [](const fs::path& f) { write_bytes(f, garbage(10000)); }},
    {"a text file", [](const fs::path& f) { write_bytes(f, "volume=0.5\ncoins=10\n"); }},
    {"a database with another table", [](const fs::path& f) { make_raw_db(f, "CREATE TABLE scores (x INTEGER)"); }},
    {"a prefs table of other columns",
     [](const fs::path& f) { make_raw_db(f, "CREATE TABLE prefs (name TEXT, amount INTEGER)"); }},
    {"a prefs table keyed by two columns",
     [](const fs::path& f) { make_raw_db(f, "CREATE TABLE prefs (key TEXT, value ANY, slot INTEGER, PRIMARY KEY (key, slot))"); }},
    {"a truncated database",
     [](const fs::path& f) {
         write_big_store(f);
         // The SQLite header at the start survives, so the file still looks like a database but
         // lacks the pages its later half held.
         fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"a database cut to a few bytes",
     [](const fs::path& f) {
         write_big_store(f);
         // Shorter than SQLite's 100-byte header, so not even that is whole.
         fs::resize_file(f, 60);
     }},
    {"overwritten pages",
     [](const fs::path& f) {
         write_big_store(f);
         std::string bytes = read_bytes(f);
         // Fills bytes 8212 to 12287, which with 4096-byte pages is the third page except its
         // first 20 bytes. The size and the first two pages stay right, so the damage lies past
         // the header. The file must be at least 12288 bytes long, hence the big store.
         std::fill(bytes.begin() + 4096 * 2 + 20, bytes.begin() + 4096 * 3, '\x7f');
         write_bytes(f, bytes);
     }},
};

class PrefStoreDamage : public testing::Test {
protected:
    fs::path file() const { return folder / "prefs.db"; }
    // Matches side files too: a copy with its -wal and -shm counts as three.
    std::vector<fs::path> damaged_copies() const { return files_containing(folder.path(), ".damaged-"); }

    TempFolder folder;
};

TEST_F(PrefStoreDamage, ADamagedFileIsSetAsideUntouchedAndTheStoreStartsAfresh) {
    for (const auto& damage : damage_cases) {
        SCOPED_TRACE(damage.name);
        TempFolder here;
        const fs::path path = here / "prefs.db";
        damage.make(path);
        // Read before the open, which puts a new database at this path.
        const std::string original = read_bytes(path);
        LogCapture log;

        auto store = PrefStore::open(path);

        const auto copies = files_containing(here.path(), ".damaged-");
        ASSERT_EQ(copies.size(), 1u) << testing::PrintToString(log.texts());
        EXPECT_EQ(read_bytes(copies[0]), original);
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains(path.string()));
        EXPECT_TRUE(log.contains(copies[0].string()));
        EXPECT_TRUE(store->entries().empty());
        EXPECT_TRUE(store->saves_to_disk());

        store->set_int("coins", 3);
        store.reset();
        // Drops the one expected error, so the count below covers only the reopening of the fresh
        // file.
        log.clear();
        EXPECT_EQ(PrefStore::open(path)->get_int("coins"), 3);
        EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
    }
}

// The child leaves its last flush in the -wal (it exits without closing), then the main file is
// cut short. Closing the damaged database normally would fold that -wal into it and delete it.
TEST_F(PrefStoreDamage, SideFilesAreSetAsideWithTheirBytesIntact) {
    write_big_store(file());
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = PrefStore::open(file());
        store->set_int("late", 1);
        store->flush();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::resize_file(file(), fs::file_size(file()) / 2);
    const std::string wal = read_bytes(file().string() + "-wal");
    // An empty -wal would make the comparison below prove nothing.
    ASSERT_FALSE(wal.empty());

    LogCapture log;
    auto store = PrefStore::open(file());

    const auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 3u) << testing::PrintToString(copies);
    // This has to be the main file's copy, as the side names are built from it; being a prefix of
    // the other two, it comes first in sorted order.
    const fs::path copy = copies[0];
    EXPECT_EQ(read_bytes(copy.string() + "-wal"), wal);
    EXPECT_TRUE(fs::exists(copy.string() + "-shm"));
    // This key was only in the -wal, while "key number 1" was in the main file, so the two checks
    // cover both sources of old data.
    EXPECT_FALSE(store->has("late")) << "the old -wal was replayed into the new file";
    EXPECT_FALSE(store->has("key number 1"));
}

TEST_F(PrefStoreDamage, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    write_bytes(file(), "first damage");
    // Closes the store at once, so that the next write_bytes replaces the fresh database with
    // nobody holding it open.
    PrefStore::open(file()).reset();
    write_bytes(file(), "second damage");
    PrefStore::open(file()).reset();

    const auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents = {read_bytes(copies[0]), read_bytes(copies[1])};
    // Both copies may be made within the same second, so their names are not used to tell which is
    // older.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

TEST_F(PrefStoreDamage, CopyNamesCarryTheTimeAndACounterWhenTaken) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 124 and 2 come out as 202403 in the
    // name.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    const std::string base = file().string() + ".damaged-20240305-070809";

    EXPECT_EQ(damaged_copy_name(file(), when), base);
    write_bytes(base, "taken");
    // The first copy carries no number, so the counter starts at 2.
    EXPECT_EQ(damaged_copy_name(file(), when), base + "-2");
    write_bytes(base + "-2-wal", "a side file is enough to take the name");
    EXPECT_EQ(damaged_copy_name(file(), when), base + "-3");
}

// Being killed while the file is first created leaves an empty database; that is a new store,
// not a damaged one.
TEST_F(PrefStoreDamage, EmptyFilesAreFreshStoresNotDamage) {
    const DamageCase fresh_cases[] = {
        {"no file", [](const fs::path&) {}},
        {"a zero-byte file", [](const fs::path& f) { write_bytes(f, ""); }},
        {"an empty database in WAL mode", [](const fs::path& f) { make_raw_db(f, "PRAGMA journal_mode=WAL"); }},
    };
    for (const auto& fresh : fresh_cases) {
        SCOPED_TRACE(fresh.name);
        TempFolder here;
        const fs::path path = here / "prefs.db";
        fresh.make(path);
        LogCapture log;
        {
            auto store = PrefStore::open(path);
            store->set_float("volume", 0.5f);
        }
        EXPECT_EQ(PrefStore::open(path)->get_float("volume"), 0.5f);
        EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
        EXPECT_TRUE(files_containing(here.path(), ".damaged-").empty());
    }
}

TEST_F(PrefStoreDamage, AFileThatCannotBeCreatedLeavesAWorkingStoreInMemory) {
    // A plain file where a folder is needed makes creation fail for every user, which permission
    // bits would not do for root.
    write_bytes(folder / "not a folder", "");
    const fs::path impossible = folder / "not a folder" / "prefs.db";
    LogCapture log;

    auto store = PrefStore::open(impossible);
    store->set_int("coins", 5);
    // Flushing a store that lives in memory must add no second error to the one logged by the
    // open.
    store->flush();

    EXPECT_FALSE(store->saves_to_disk());
    EXPECT_EQ(store->get_int("coins"), 5);
    EXPECT_EQ(store->file(), impossible);
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(log.contains(impossible.string()));
}

// Another process holding the file is no sign of damage: the player's file must stay put.
TEST_F(PrefStoreDamage, AFileLockedByAnotherProcessIsLeftAlone) {
    {
        auto store = PrefStore::open(file());
        store->set_int("coins", 5);
    }
    RawDb other(file());
    // In write-ahead mode BEGIN EXCLUSIVE alone still lets readers in; the exclusive locking mode
    // shuts them out as well. A second connection in this process plays the other process.
    other.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    LogCapture log;

    auto store = PrefStore::open(file());

    EXPECT_FALSE(store->saves_to_disk());
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(damaged_copies().empty());
    other.exec("COMMIT");
}

// Not a file at all where the store should be: nothing to set aside, and nothing to wait on.
TEST_F(PrefStoreDamage, APipeADeviceOrAFolderInPlaceOfTheStoreIsLeftAloneAndTheStoreWorksInMemory) {
    // Opening a pipe to read can block until a writer comes, and /dev/zero never ends, so a store
    // that tried to read or copy either one could hang the test.
    const std::pair<const char*, std::function<void(const fs::path&)>> things[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& [what, make] : things) {
        SCOPED_TRACE(what);
        TempFolder here;
        const fs::path path = here / "prefs.db";
        make(path);
        LogCapture log;
        auto store = PrefStore::open(path);
        EXPECT_FALSE(store->saves_to_disk());
        store->set_int("coins", 3);
        EXPECT_EQ(store->get_int("coins"), 3);
        EXPECT_EQ(log.errors(), 1u) << testing::PrintToString(log.texts());
        EXPECT_TRUE(files_containing(here.path(), ".damaged-").empty());
        // symlink_status looks at the link itself rather than at /dev/zero behind it.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    }
}

}  // namespace
}  // namespace ho
