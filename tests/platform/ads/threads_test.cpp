// The two ways work crosses threads: the primary network calls its initialisation and app-state
// handlers on worker threads, and whatever any thread posts to the next-frame queue runs on the
// main thread at the start of a frame. Runs under ThreadSanitizer too (scripts/test.sh).

#include "ads_test_support.h"

#include <atomic>
#include <thread>

using namespace ho;
using namespace ads_test;

namespace {

class AdsThreads : public AdsWorld {
protected:
    const std::thread::id main_thread = std::this_thread::get_id();
};

TEST_F(AdsThreads, WorkPostedFromAnyThreadRunsOnTheMainThreadOnceInPostingOrder) {
    constexpr int posters = 4, posts_each = 400;
    std::vector<std::vector<int>> ran(posters);
    std::atomic<int> off_main{0};
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < posters; ++t) {
        threads.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < posts_each; ++i)
                services->primary().run_on_next_frame([&, t, i] {
                    if (std::this_thread::get_id() != main_thread) ++off_main;
                    ran[t].push_back(i);
                });
        });
    }
    // The main thread keeps stepping frames while the posters post.
    while (started < posters) frames(1);
    for (auto& thread : threads) thread.join();
    frames(1);
    EXPECT_EQ(off_main, 0);
    for (int t = 0; t < posters; ++t) {
        ASSERT_EQ(ran[t].size(), static_cast<std::size_t>(posts_each));
        for (int i = 0; i < posts_each; ++i) ASSERT_EQ(ran[t][i], i);
    }
}

TEST_F(AdsThreads, WorkPostedWhileTheQueueDrainsWaitsForTheNextFrame) {
    std::vector<int> ran_on_frame;
    services->primary().run_on_next_frame([&] {
        ran_on_frame.push_back(world.time().frame_count());
        services->primary().run_on_next_frame([&] { ran_on_frame.push_back(world.time().frame_count()); });
    });
    frames(2);
    EXPECT_EQ(ran_on_frame, (std::vector<int>{0, 1}));
}

// Start-up and app-state handlers from several worker threads at once, while the main thread runs
// its frames; each hands its work over, and the work arrives on the main thread, and the lines the
// handlers logged reach the log, in the order the workers were dispatched, whatever the threads' timing.
TEST_F(AdsThreads, AStormOfStartAndAppStateHandlersHandsEveryPieceOfWorkToTheMainThread) {
    constexpr int subscribers = 5, starts_per_round = 6, rounds = 12;
    LogCapture log;
    settings({{"ads", {{"primary", {{"latency", 0.05}}}}}});
    PrimaryAdNetwork& primary = services->primary();
    Device& device = world.service<Device>();
    std::atomic<int> handlers_on_main{0}, handlers_on_workers{0}, work_off_main{0};
    std::vector<std::string> arrived;
    auto hand_over = [&](std::string what) {
        (std::this_thread::get_id() == main_thread ? handlers_on_main : handlers_on_workers)++;
        log_info("handler {} ran", what);
        primary.run_on_next_frame([&, what] {
            if (std::this_thread::get_id() != main_thread) ++work_off_main;
            arrived.push_back(what);
        });
    };
    for (int s = 0; s < subscribers; ++s)
        primary.subscribe_app_state([&, s](AppState state) { hand_over("app " + std::to_string(s) + " " + to_string(state)); });
    primary.initialize([&](const InitializationStatus&) { hand_over("first start"); });
    frames(4);
    ASSERT_TRUE(primary.initialized());
    frames(1);
    ASSERT_EQ(arrived, std::vector<std::string>{"first start"});

    std::vector<std::string> expected{"first start"};
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < starts_per_round; ++i) {
            const std::string what = "start " + std::to_string(round) + "." + std::to_string(i);
            primary.initialize([&, what](const InitializationStatus&) { hand_over(what); });
            expected.push_back(what);
        }
        const bool background = round % 2 == 0;
        device.set_in_background(background);
        for (int s = 0; s < subscribers; ++s)
            expected.push_back("app " + std::to_string(s) + " " + (background ? "Background" : "Foreground"));
        frames(1);
    }
    frames(1);
    EXPECT_EQ(handlers_on_main, 0);
    EXPECT_EQ(handlers_on_workers, 1 + rounds * (starts_per_round + subscribers));
    EXPECT_EQ(work_off_main, 0);
    EXPECT_EQ(arrived, expected);
    std::vector<std::string> logged, expected_lines;
    for (const std::string& line : log.texts())
        if (line.starts_with("handler ")) logged.push_back(line);
    for (const std::string& what : expected) expected_lines.push_back("handler " + what + " ran");
    EXPECT_EQ(logged, expected_lines);
}

TEST_F(AdsThreads, AnUnsubscribedHandlerHearsNothingMore) {
    PrimaryAdNetwork& primary = services->primary();
    std::atomic<int> heard{0};
    const int id = primary.subscribe_app_state([&](AppState) { ++heard; });
    world.service<Device>().set_in_background(true);
    frames(1);
    primary.unsubscribe_app_state(id);
    world.service<Device>().set_in_background(false);
    frames(1);
    EXPECT_EQ(heard, 1);
}

TEST_F(AdsThreads, QuittingWaitsForRunningWorkers) {
    std::atomic<bool> finished{false};
    services->primary().initialize(nullptr);
    frames(20);
    services->primary().initialize([&](const InitializationStatus&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    });
    world.quit();
    EXPECT_TRUE(finished);
}

}  // namespace
