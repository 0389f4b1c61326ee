// The store where the surroundings fail: a second game creating the same file, a file or folder
// the game may not write, a full disk. Each case runs in a child process, which may drop root's
// rights (permissions mean nothing to root) or limit the size of the files it writes.

#include "platform/prefs/pref_store.h"

#include "platform/core/log.h"
#include "failing_disk.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace ho {
namespace {

using namespace prefs_test;

constexpr uid_t nobody = 65534;

// Runs `body` in a child; its return value (0 for good, or which check failed) is the exit code.
template <typename Body>
pid_t start_child(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        Log::set_echo(getenv("HO_CHILD_LOG") != nullptr);
        _exit(body());
    }
    return child;
}

int exit_code_of(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

template <typename Body>
int in_child(Body body) {
    return exit_code_of(start_child(body));
}

// What a player without root's rights sees: root may write anything, so the files' permissions
// are only felt by another user.
bool become_player() {
    if (geteuid() != 0) return true;
    return setgid(nobody) == 0 && setuid(nobody) == 0;
}

class PrefStoreFaults : public testing::Test {
protected:
    fs::path file() const { return folder / "prefs.db"; }

    void save_progress() {
        auto store = PrefStore::open(file());
        store->set_int("coins", 150);
        store->set_float("music", 0.25f);
    }

    bool has_side_file(const char* suffix) const { return fs::exists(fs::path(file().string() + suffix)); }

    TempFolder folder;
};

TEST_F(PrefStoreFaults, GamesCreatingTheSameNewStoreAtOnceAllKeepTheirKeys) {
    constexpr int games = 8;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const fs::path path = folder.path() / ("prefs" + std::to_string(round) + ".db");
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int game = 0; game < games; ++game) {
            children.push_back(start_child([&, game] {
                close(start[1]);
                char go;
                (void)read(start[0], &go, 1);  // every game waits until the pipe closes, then all open at once
                LogCapture log;
                auto store = PrefStore::open(path);
                if (!store->saves_to_disk()) return 1;
                if (log.errors() != 0) return 2;
                // A frame's write waits only a moment for the others' and is tried again the next frame.
                store->set_int("unlock" + std::to_string(game), game + 1);
                for (int frame = 0; frame < 30; ++frame) {
                    store->flush();
                    usleep(16000);
                }
                return 0;
            }));
        }
        close(start[0]);
        close(start[1]);
        for (pid_t child : children) EXPECT_EQ(exit_code_of(child), 0) << "1: no file to save to; 2: an error line on opening";

        LogCapture log;
        auto store = PrefStore::open(path);
        for (int game = 0; game < games; ++game) EXPECT_EQ(store->get_int("unlock" + std::to_string(game)), game + 1);
        EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
    }
}

struct Unwritable {
    const char* what;
    mode_t folder_mode;
    mode_t file_mode;
    bool killed_session;  // a -wal of an earlier session lies beside the file
};

TEST_F(PrefStoreFaults, AStoreThatCannotBeWrittenShowsTheProgressSaysSoOnceAndLeavesNothingBehind) {
    const Unwritable cases[] = {
        {"read-only file", 0777, 0444, false},
        {"read-only folder", 0555, 0666, false},
        {"read-only folder after a killed session", 0555, 0666, true},
    };
    for (const Unwritable& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        save_progress();
        chmod(folder.path().c_str(), 0777);
        chmod(file().c_str(), 0666);
        if (c.killed_session) {
            ASSERT_EQ(in_child([&] {
                if (!become_player()) return 9;
                auto store = PrefStore::open(file());
                store->set_int("Nuts", 3);
                store->flush();
                _exit(0);  // without closing: the -wal keeps the Nuts
                return 0;
            }), 0);
            ASSERT_TRUE(has_side_file("-wal"));
        }
        const bool had_shm = has_side_file("-shm");
        chmod(file().c_str(), c.file_mode);
        chmod(folder.path().c_str(), c.folder_mode);

        const int code = in_child([&] {
            if (!become_player()) return 9;
            LogCapture log;
            auto store = PrefStore::open(file());
            if (store->get_int("coins") != 150 || store->get_float("music") != 0.25f) return 1;
            if (c.killed_session && store->get_int("Nuts") != 3) return 2;
            if (store->saves_to_disk()) return 3;
            for (int frame = 0; frame < 100; ++frame) {
                store->set_int("coins", frame);
                store->flush();
            }
            if (store->get_int("coins") != 99) return 4;  // play goes on with the values in memory
            if (log.errors() != 1 || !log.contains("read-only")) return 5;
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: progress not shown; 2: the -wal was not read; 3: claims to save; "
                              "4: values lost in play; 5: not exactly one line; 9: cannot drop root";
        EXPECT_EQ(has_side_file("-shm"), had_shm) << "a side file was left that a later run cannot write";

        // Writable again: the next session saves as usual.
        chmod(folder.path().c_str(), 0777);
        chmod(file().c_str(), 0666);
        EXPECT_EQ(in_child([&] {
            if (!become_player()) return 9;
            LogCapture log;
            {
                auto store = PrefStore::open(file());
                store->set_int("coins", 200);
            }
            auto again = PrefStore::open(file());
            if (again->get_int("coins") != 200) return 1;
            return log.errors() == 0 ? 0 : 2;
        }), 0) << "1: the save was lost; 2: an error line";
    }
}

TEST_F(PrefStoreFaults, AFullDiskIsOneLineAndWhatWasSavedBeforeSurvives) {
    save_progress();
    const int code = in_child([&] {
        // Files may not grow past 64 KB: a full disk as the process sees it (writes fail with EFBIG).
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
        LogCapture log;
        auto store = PrefStore::open(file());
        if (!store->saves_to_disk()) return 1;
        const std::string padding(2000, 'x');
        for (int frame = 0; frame < 200; ++frame) {
            store->set_int("key " + std::to_string(frame) + padding, frame);
            store->flush();
        }
        if (store->get_int("key 199" + padding) != 199 || store->get_int("coins") != 150) return 2;
        if (log.errors() != 1 || !log.contains("saving")) return 3;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: the store did not open; 2: values lost in play; 3: not exactly one line; 9: no limit";

    RawDb raw(file());
    EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    LogCapture log;
    auto store = PrefStore::open(file());
    EXPECT_EQ(store->get_int("coins"), 150);
    EXPECT_EQ(store->get_float("music"), 0.25f);
    EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
}

// A store that opens but whose check cannot run (the disk is full and its index cannot be made) is
// not damaged: its progress is shown, as from a read-only file, and the file is left as it was.
TEST_F(PrefStoreFaults, AStoreThatCannotBeCheckedAtStartShowsItsProgressAndIsNotSetAside) {
    save_progress();
    const std::string before = read_bytes(file());
    FailingDisk disk;
    disk.set(FailingDisk::Fault::writes_and_index);
    {
        LogCapture log;
        auto store = PrefStore::open(file());
        EXPECT_FALSE(store->saves_to_disk());
        EXPECT_EQ(store->get_int("coins"), 150);
        EXPECT_EQ(store->get_float("music"), 0.25f);
        EXPECT_EQ(log.errors(), 1u) << testing::PrintToString(log.texts());
        EXPECT_TRUE(log.contains("nothing will be saved this session"));
        store->set_int("coins", 151);
    }
    disk.set(FailingDisk::Fault::none);
    EXPECT_TRUE(files_containing(folder.path(), ".damaged-").empty());
    EXPECT_EQ(read_bytes(file()), before);
    EXPECT_EQ(PrefStore::open(file())->get_int("coins"), 150);
}

// At quit the store tries again for a while; what the disk still will not take is named, and the
// caller told, so the game does not end as if all was saved.
TEST_F(PrefStoreFaults, ChangesTheDiskWillNotTakeByQuitAreRetriedThenNamed) {
    save_progress();
    FailingDisk disk;
    for (const bool frees_up : {true, false}) {
        SCOPED_TRACE(frees_up ? "room again during the retries" : "full to the end");
        auto store = PrefStore::open(file());
        ASSERT_TRUE(store->saves_to_disk());
        disk.set(FailingDisk::Fault::writes);
        store->set_int("coins", frees_up ? 200 : 300);
        store->flush();
        LogCapture log;
        std::thread room;
        if (frees_up)
            room = std::thread([&] {
                std::this_thread::sleep_for(PrefStore::quit_patience / 4);
                disk.set(FailingDisk::Fault::none);
            });
        EXPECT_EQ(store->flush_before_quit(), frees_up);
        if (room.joinable()) room.join();
        EXPECT_EQ(log.count("lost: coins"), frees_up ? 0u : 1u) << testing::PrintToString(log.texts());
        store.reset();
        disk.set(FailingDisk::Fault::none);
        EXPECT_EQ(PrefStore::open(file())->get_int("coins"), 200);
    }
}

// A newer version's store: more columns, values of other types. The keys we know are read with the
// types we know; the rest stays in the file untouched, and the store is never set aside for it.
TEST_F(PrefStoreFaults, ANewerVersionsStoreIsReadForWhatWeKnowAndTheRestLeftAlone) {
    {
        RawDb raw(file());
        raw.exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL, changed INTEGER) STRICT, WITHOUT ROWID;"
                 "INSERT INTO prefs VALUES ('music', 0.5, 1), ('levelload', 3, 2), ('coins', 17000000000, 3),"
                 " ('name', 'Hazel', 4), ('icon', x'00ff', 5);"
                 "CREATE TABLE achievements (name TEXT)");
    }
    LogCapture log;
    {
        auto store = PrefStore::open(file());
        EXPECT_TRUE(store->saves_to_disk());
        EXPECT_EQ(store->get_float("music"), 0.5f);
        EXPECT_EQ(store->get_int("levelload"), 3);
        EXPECT_FALSE(store->has("coins"));
        EXPECT_FALSE(store->has("name"));
        EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
        EXPECT_EQ(log.count("this version does not read (coins, icon, name)"), 1u) << testing::PrintToString(log.texts());
        store->set_int("levelload", 4);
        store->set_int("coins", 50);  // the game's own idea of coins does not overwrite the newer one
    }
    EXPECT_TRUE(files_containing(folder.path(), ".damaged-").empty());
    RawDb raw(file());
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'levelload'"), "4");
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'coins'"), "17000000000");
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'name'"), "Hazel");
    EXPECT_EQ(raw.text("SELECT hex(value) FROM prefs WHERE key = 'icon'"), "00FF");
    EXPECT_EQ(raw.text("SELECT changed FROM prefs WHERE key = 'music'"), "1");
}

}  // namespace
}  // namespace ho
