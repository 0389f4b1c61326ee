// The audio device through SDL: the dummy driver (what headless runs use, and what this kind of
// machine falls back to), a driver that does not exist, pausing in the background, and mixing by
// hand beside the device's own thread.
//
// Waits poll with a generous limit: they prove that something happens, not how fast.

#include "audio_test_support.h"

#include <chrono>
#include <thread>

using namespace audio_test;
using ho::Mixer;

namespace {

// The condition is tested before the clock, so one that already holds returns true without a
// sleep. A timeout returns false and fails nothing by itself, which is why callers wrap the call
// in EXPECT_TRUE or ASSERT_TRUE. The steady clock keeps the limit right if the system time is
// changed during the wait.
template <typename Condition>
bool wait_for(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Returns copies of the texts in the order they were logged. An empty result means nothing was
// logged at that level.
std::vector<std::string> lines_at(const ho::LogCapture& log, ho::LogLevel level) {
    std::vector<std::string> out;
    for (const auto& line : log.lines())
        if (line.level == level) out.push_back(line.text);
    return out;
}

// The order of the members matters. They are destroyed from the bottom up, so the world and its
// mixer end while the log capture still exists, and the mixer reference can be bound only after
// the world is built.
class DeviceTest : public ::testing::Test {
protected:
    // The echo switch is shared by the whole program, so TearDown has to turn it back on for the
    // tests that follow.
    void SetUp() override { ho::Log::set_echo(false); }
    void TearDown() override { ho::Log::set_echo(true); }

    ho::LogCapture log;
    ho::World world;
    Mixer& mixer = world.service<Mixer>();
};

}  // namespace

TEST_F(DeviceTest, HeadlessOpensTheDummyDriverAndItsCallbackRuns) {
    ASSERT_TRUE(mixer.open_device(true));
    EXPECT_TRUE(mixer.has_device());
    EXPECT_EQ(mixer.driver(), "dummy");
    EXPECT_EQ(mixer.clock(), ho::MixerClock::device);
    EXPECT_GT(mixer.sample_rate(), 0);
    // The callback runs on another thread and may not have run yet when open_device returns, hence
    // the poll.
    EXPECT_TRUE(wait_for([&] { return mixer.callback_count() > 0; }));
    EXPECT_EQ(lines_at(log, ho::LogLevel::info).size(), 1u);
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(DeviceTest, TheDeviceThreadPlaysVoicesToTheirEnd) {
    ASSERT_TRUE(mixer.open_device(true));
    // At 48 kHz the looped hum repeats every 10 ms and the blip lasts 50 ms once. The blip has to
    // end by itself while the hum goes on.
    ho::VoiceId hum = mixer.play(flat_clip("hum", 480, 0.1f), 0.5f, true);
    ho::VoiceId blip = mixer.play(flat_clip("blip", 2400, 0.1f), 1.0f, false);
    EXPECT_TRUE(wait_for([&] { return !mixer.is_playing(blip); }));
    EXPECT_TRUE(mixer.is_playing(hum));

    // Mixing by hand meanwhile waits for the device's turn instead of racing it.
    for (int i = 0; i < 50; ++i) {
        // Even rounds set 0.5 and odd rounds 1.0, so the volume changes on this thread while the
        // device thread is mixing the same voice.
        mixer.set_volume(hum, (i % 2) ? 1.0f : 0.5f);
        Mix out = mix(mixer, 256);
        ASSERT_TRUE(out.all_finite());
        ASSERT_LE(out.peak(), 1.0f);
    }
    mixer.stop(hum);
    EXPECT_FALSE(mixer.is_playing(hum));
    EXPECT_EQ(mixer.playing_count(), 0);
}

TEST_F(DeviceTest, TheBackgroundPausesTheDevice) {
    ASSERT_TRUE(mixer.open_device(true));
    // Without a first callback, a count that stands still later would prove nothing about the
    // pause.
    ASSERT_TRUE(wait_for([&] { return mixer.callback_count() > 0; }));
    mixer.set_in_background(true);
    // The pause takes the device's lock, so no callback runs after it returns.
    long long paused_at = mixer.callback_count();
    // There is no event to poll for when the claim is that nothing happens, so this is a fixed
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mixer.callback_count(), paused_at);
    mixer.set_in_background(false);
    EXPECT_TRUE(wait_for([&] { return mixer.callback_count() > paused_at; }));
}

TEST_F(DeviceTest, OpeningInTheBackgroundStaysPausedUntilTheGameReturns) {
    // The background is set before the device opens, so the device must take up a state that was
    // there before it.
    mixer.set_in_background(true);
    ASSERT_TRUE(mixer.open_device(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mixer.callback_count(), 0);
    mixer.set_in_background(false);
    EXPECT_TRUE(wait_for([&] { return mixer.callback_count() > 0; }));
}

TEST_F(DeviceTest, WithNoDriverTheGameRunsSilentWithOneInfoLine) {
    // The vector is spelled out to choose the overload that takes driver names.
    EXPECT_FALSE(mixer.open_device(std::vector<std::string>{"no-such-driver"}));
    EXPECT_FALSE(mixer.has_device());
    EXPECT_EQ(mixer.clock(), ho::MixerClock::game_frames);
    EXPECT_EQ(log.errors(), 0u);
    EXPECT_TRUE(lines_at(log, ho::LogLevel::warning).empty());
    auto info = lines_at(log, ho::LogLevel::info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find("silent"), std::string::npos) << info[0];
    EXPECT_NE(info[0].find("no-such-driver"), std::string::npos) << info[0];

    // And the voices still keep time with the frames.
    ho::VoiceId voice = mixer.play(mixer.clips().find("click"), 1.0f, false);
    // Thirty frames of 1/60 s are half a second, longer than the click.
    world.run_frames(30);
    EXPECT_FALSE(mixer.is_playing(voice));
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(DeviceTest, ADriverThatFailsGivesWayToTheNext) {
    // The names are tried in order, and the single info line must still name the driver that
    // failed.
    ASSERT_TRUE(mixer.open_device(std::vector<std::string>{"no-such-driver", "dummy"}));
    EXPECT_EQ(mixer.driver(), "dummy");
    auto info = lines_at(log, ho::LogLevel::info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find("no-such-driver"), std::string::npos) << info[0];
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(DeviceTest, ClosingKeepsTheVoicesAndTheDeviceOpensAgain) {
    ho::VoiceId hum = mixer.play(flat_clip("hum", 480, 0.1f), 1.0f, true);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mixer.open_device(true));
        // Read after opening, so the wait asks for a new callback even if the count carries over
        // from the round before.
        long long before = mixer.callback_count();
        EXPECT_TRUE(wait_for([&] { return mixer.callback_count() > before; }));
        mixer.close_device();
        EXPECT_FALSE(mixer.has_device());
        EXPECT_EQ(mixer.clock(), ho::MixerClock::game_frames);
        EXPECT_TRUE(mixer.is_playing(hum));
    }
    world.run_frames(3);
    EXPECT_TRUE(mixer.is_playing(hum));
    EXPECT_EQ(log.errors(), 0u);
}

// A plain test instead of the fixture, because each world must be destroyed inside the loop while
// its device is still calling back into the mixer.
TEST(DeviceLifetimeTest, AWorldEndsCleanlyWithItsDevicePlaying) {
    ho::Log::set_echo(false);
    for (int i = 0; i < 3; ++i) {
        ho::World world;
        Mixer& mixer = world.service<Mixer>();
        ASSERT_TRUE(mixer.open_device(true));
        mixer.play(mixer.clips().find("music"), 1.0f, true);
        mixer.play(mixer.clips().find("eating"), 1.0f, true);
        ASSERT_TRUE(wait_for([&] { return mixer.callback_count() > 1; }));
    }
    ho::Log::set_echo(true);
}
