#include "platform/prefs/pref_store.h"

#include "platform/core/log.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace ho {
namespace {

using namespace prefs_test;

class PrefStoreCrash : public testing::Test {
protected:
    fs::path file() const { return folder / "prefs.db"; }

    // Runs `body` in a child process that ends with _exit, skipping the rest of the test program.
    template <typename Body>
    pid_t spawn(Body body) {
        const pid_t child = fork();
        if (child == 0) {
            Log::set_echo(false);
            body();
            _exit(0);
        }
        return child;
    }

    TempFolder folder;
};

TEST_F(PrefStoreCrash, FlushedValuesSurviveAProcessThatExitsWithoutClosing) {
    const pid_t child = spawn([&] {
        auto store = PrefStore::open(file());
        store->set_int("coins", 42);
        store->set_float("speed", 1.5f);
        store->flush();
        store->set_int("never flushed", 1);
        _exit(0);  // before the store's destructor could flush
    });
    ASSERT_NE(child, -1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    LogCapture log;
    auto store = PrefStore::open(file());
    EXPECT_EQ(store->get_int("coins"), 42);
    EXPECT_EQ(store->get_float("speed"), 1.5f);
    EXPECT_FALSE(store->has("never flushed")) << "the store wrote without being asked to flush";
    EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
}

// Each round's child continues the counter from the file, writes a few keys per flush (one of
// them a rotating "slot"), and reports every completed flush through a pipe before going on.
// It is SIGKILLed at a random moment, sometimes while still opening the file.
void write_until_killed(const fs::path& file, int report) {
    auto store = PrefStore::open(file);
    for (int n = store->get_int("counter") + 1;; ++n) {
        store->set_int("counter", n);
        store->set_float("half", static_cast<float>(n) * 0.5f);
        store->set_int("slot " + std::to_string(n % 16), n);
        store->flush();
        if (write(report, &n, sizeof n) != sizeof n) _exit(1);
    }
}

std::vector<int> read_reports(int pipe_end) {
    std::vector<int> reported;
    int n = 0;
    while (read(pipe_end, &n, sizeof n) == sizeof n) reported.push_back(n);
    return reported;
}

TEST_F(PrefStoreCrash, KilledAtRandomMomentsTheFileOpensAndHoldsEveryReportedFlush) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 60000);
    // The last rounds wait longer, so a loaded machine (a sanitizer build beside other builds) still
    // lets some child get through its start-up and flush.
    std::uniform_int_distribution<int> long_delay_us(200000, 400000);
    std::map<int, int> newest_per_slot;
    int newest = 0;

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = spawn([&] {
            close(ends[0]);
            write_until_killed(file(), ends[1]);
        });
        ASSERT_NE(child, -1);
        close(ends[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(round < 16 ? delay_us(random) : long_delay_us(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (int n : read_reports(ends[0])) {
            newest = std::max(newest, n);
            newest_per_slot[n % 16] = std::max(newest_per_slot[n % 16], n);
        }
        close(ends[0]);

        {
            RawDb raw(file());
            ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
        }
        LogCapture log;
        auto store = PrefStore::open(file());
        ASSERT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
        const int counter = store->get_int("counter");
        // A kill between flush and report leaves one flush the parent never heard of.
        EXPECT_GE(counter, newest);
        EXPECT_LE(counter, newest + 1);
        EXPECT_EQ(store->get_float("half"), static_cast<float>(counter) * 0.5f) << "a flush was half written";
        for (const auto& [slot, n] : newest_per_slot)
            EXPECT_GE(store->get_int("slot " + std::to_string(slot)), n) << "slot " << slot;
        // What the file holds now is known, heard of or not: the next child goes on from it, and
        // without this two unheard flushes in a row would look like one too many.
        newest = std::max(newest, counter);
        newest_per_slot[counter % 16] = std::max(newest_per_slot[counter % 16], counter);
    }
    EXPECT_GT(newest, 0) << "no child ever got to flush; the test proved nothing";
}

}  // namespace
}  // namespace ho
