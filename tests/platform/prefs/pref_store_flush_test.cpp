#include "platform/prefs/pref_store.h"

#include "platform/core/log.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace ho {
namespace {

using namespace prefs_test;

class PrefStoreFlush : public testing::Test {
protected:
    fs::path file() const { return folder / "prefs.db"; }

    // A store holding a=1 and b=2 on disk.
    std::unique_ptr<PrefStore> saved_store() {
        auto store = PrefStore::open(file());
        store->set_int("a", 1);
        store->set_int("b", 2);
        store->flush();
        return store;
    }

    TempFolder folder;
};

// The test changes the disk behind the store's back: a flush that rewrote unchanged keys
// would put the store's copy back over it.
TEST_F(PrefStoreFlush, WritesOnlyTheKeysThatChanged) {
    auto store = saved_store();
    RawDb raw(file());
    raw.exec("UPDATE prefs SET value = 99 WHERE key = 'b'");

    store->set_int("a", 5);
    store->flush();

    EXPECT_EQ(raw.value_of("a"), "5");
    EXPECT_EQ(raw.value_of("b"), "99");
}

TEST_F(PrefStoreFlush, SettingTheValueAlreadyHeldIsNotAChange) {
    auto store = saved_store();
    store->set_float("volume", 0.0f);
    store->flush();
    RawDb raw(file());
    raw.exec("UPDATE prefs SET value = 99 WHERE key IN ('a', 'volume')");

    store->set_int("a", 1);
    store->set_float("volume", 0.0f);
    store->flush();
    EXPECT_EQ(raw.value_of("a"), "99");
    EXPECT_EQ(raw.value_of("volume"), "99");

    store->set_float("volume", -0.0f);  // differs from 0.0 only in its bits, and that counts
    store->flush();
    EXPECT_EQ(raw.type_of("volume"), "real");
}

// Another connection holds the write lock, so any transaction the store started would fail and
// be logged. Nothing is logged until a real change has to be written.
TEST_F(PrefStoreFlush, NothingChangedStartsNoTransaction) {
    auto store = saved_store();
    RawDb raw(file());
    raw.exec("BEGIN IMMEDIATE");
    LogCapture log;

    store->flush();
    store->set_int("b", 2);
    store->flush();
    EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());

    store->set_int("b", 3);
    store->flush();
    EXPECT_EQ(log.errors(), 1u) << "the lock was not in the way after all";
    raw.exec("ROLLBACK");
}

TEST_F(PrefStoreFlush, AFailedFlushKeepsValuesLogsOnceAndRetries) {
    auto store = saved_store();
    RawDb raw(file());
    LogCapture log;

    raw.exec("BEGIN IMMEDIATE");
    store->set_int("a", 7);
    store->set_float("speed", 2.5f);
    for (int frame = 0; frame < 5; ++frame) store->flush();
    EXPECT_EQ(log.errors(), 1u) << testing::PrintToString(log.texts());
    EXPECT_TRUE(log.contains(file().string()));
    EXPECT_EQ(store->get_int("a"), 7);
    EXPECT_EQ(store->get_float("speed"), 2.5f);
    raw.exec("ROLLBACK");

    store->flush();
    EXPECT_EQ(raw.value_of("a"), "7");
    EXPECT_EQ(raw.value_of("speed"), "2.5");
    EXPECT_TRUE(log.contains("works again"));

    raw.exec("BEGIN IMMEDIATE");
    store->set_int("b", 8);
    store->flush();
    EXPECT_EQ(log.errors(), 2u) << "a new spell of failures is reported again";
    raw.exec("ROLLBACK");
}

TEST_F(PrefStoreFlush, DestroyingTheStoreFlushes) {
    {
        auto store = PrefStore::open(file());
        store->set_int("coins", 12);
    }
    EXPECT_EQ(PrefStore::open(file())->get_int("coins"), 12);
}

// The engine flushes at the end of every frame; if the player (or a cleaner tool) deletes the
// file meanwhile, the values must reach a new file rather than the deleted one.
TEST_F(PrefStoreFlush, ARemovedFileIsWrittenAnewWithEveryValue) {
    struct Removal {
        const char* what;
        std::function<void(const fs::path&)> remove;
    };
    const Removal removals[] = {
        {"the file and its side files",
         [](const fs::path& file) {
             for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
         }},
        {"only the main file", [](const fs::path& file) { fs::remove(file); }},
        {"the whole folder", [](const fs::path& file) { fs::remove_all(file.parent_path()); }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.what);
        const fs::path path = folder / removal.what / "prefs.db";
        LogCapture log;
        {
            auto store = PrefStore::open(path);
            store->set_int("a", 1);
            store->flush();
            removal.remove(path);
            std::this_thread::sleep_for(PrefStore::removal_check_interval + std::chrono::milliseconds(10));

            store->set_int("b", 2);
            store->flush();
            EXPECT_EQ(log.errors(), 1u) << testing::PrintToString(log.texts());
            EXPECT_TRUE(log.contains(path.string()));
        }
        log.clear();
        auto reopened = PrefStore::open(path);
        EXPECT_EQ(reopened->get_int("a"), 1);
        EXPECT_EQ(reopened->get_int("b"), 2);
        EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
    }
}

}  // namespace
}  // namespace ho
