// The mixer's voices without a device: the limit on the sum, clips at other rates, stereo, the
// voice count, clips replaced while they play, the master volume, and the game-frames clock.

#include "audio_test_support.h"

#include <map>

using namespace audio_test;
using ho::ClipPtr;
using ho::Mixer;

namespace {

class MixerTest : public AudioTest {};

// What one voice of a steady `level` comes out as.
float limited(Mixer& mixer, float level) {
    ho::VoiceId voice = mixer.play(flat_clip("level", 64, level), 1.0f, false);
    Mix out = mix(mixer, 64);
    EXPECT_FALSE(mixer.is_playing(voice));
    EXPECT_FLOAT_EQ(out.right(10), out.left(10));
    return out.left(10);
}

}  // namespace

TEST_F(MixerTest, TheSumNeverLeavesFullScaleHoweverManyVoices) {
    ClipPtr loud = flat_clip("loud", 4800, 0.9f);
    ClipPtr music = mixer.clips().find("music");
    for (int i = 0; i < Mixer::max_voices / 2; ++i) {
        ASSERT_NE(mixer.play(loud, 1.0f, true), 0u);
        ASSERT_NE(mixer.play(music, 1.0f, true), 0u);
    }
    Mix out = mix(mixer, 48000);
    EXPECT_TRUE(out.all_finite());
    EXPECT_LE(out.peak(), 1.0f);
    // Limited, not scaled down to a whisper.
    EXPECT_GT(out.peak(), 0.95f);
}

TEST_F(MixerTest, TheLimitPassesQuietSoundAndBendsLoudSoundSmoothly) {
    const float levels[] = {0.25f, 0.5f, 0.74f, 0.8f, 1.0f, 1.5f, 3.0f};
    std::map<float, float> out;
    float previous = 0.0f;
    for (float level : levels) {
        SCOPED_TRACE(level);
        out[level] = limited(mixer, level);
        if (level < 0.75f) {
            EXPECT_FLOAT_EQ(out[level], level);
        }
        EXPECT_LE(out[level], 1.0f);
        EXPECT_GT(out[level], previous);  // louder in, louder out: no flattening, no fold-back
        previous = out[level];
    }
    float huge = limited(mixer, 40.0f);
    EXPECT_GE(huge, out[3.0f]);
    EXPECT_LE(huge, 1.0f);
    EXPECT_FLOAT_EQ(limited(mixer, -3.0f), -out[3.0f]);
}

TEST_F(MixerTest, AClipAtAnotherRateKeepsItsLengthInTime) {
    // 100 frames at 24 kHz last 200 frames at 48 kHz, and each output frame lies on the line
    // between the two clip frames around it.
    ho::VoiceId voice = mixer.play(ramp_clip("slow", 100, 24000), 1.0f, false);
    Mix out = mix(mixer, 199);
    for (int f = 0; f < 198; ++f) ASSERT_NEAR(out.left(f), -0.5f + 0.5f * f / 100.0f, 1e-6f) << "frame " << f;
    EXPECT_TRUE(mixer.is_playing(voice));
    mix(mixer, 2);
    EXPECT_FALSE(mixer.is_playing(voice));
}

TEST_F(MixerTest, StereoClipsKeepTheirSidesAndMonoClipsFillBoth) {
    mixer.play(stereo_clip("wide", 100), 1.0f, false);
    Mix out = mix(mixer, 100);
    EXPECT_FLOAT_EQ(out.left(50), 0.2f);
    EXPECT_FLOAT_EQ(out.right(50), -0.2f);
}

TEST_F(MixerTest, VoicesBeyondTheLimitAreRefusedUntilOneEnds) {
    ClipPtr tick = flat_clip("tick", 10, 0.01f);
    ClipPtr hum = flat_clip("hum", 10, 0.01f);
    std::vector<ho::VoiceId> voices;
    for (int i = 0; i < Mixer::max_voices; ++i) voices.push_back(mixer.play(i == 0 ? tick : hum, 1.0f, i != 0));
    EXPECT_EQ(std::count(voices.begin(), voices.end(), 0u), 0);
    EXPECT_EQ(mixer.play(tick, 1.0f, false), 0u);
    EXPECT_EQ(mixer.play(tick, 1.0f, false), 0u);
    EXPECT_EQ(log.count("busy"), 1u);  // one warning, not one per refusal
    mix(mixer, 20);                   // the first voice ends
    EXPECT_NE(mixer.play(tick, 1.0f, false), 0u);
    mixer.stop(voices[1]);
    EXPECT_EQ(mixer.playing_count(), Mixer::max_voices - 1);
}

TEST_F(MixerTest, AClipReplacedInTheLibraryPlaysOnInTheVoicesThatHaveIt) {
    mixer.clips().add(flat_clip("hum", 1000, 0.25f));
    ho::VoiceId old_voice = mixer.play(mixer.clips().find("hum"), 1.0f, true);
    mixer.clips().add(flat_clip("hum", 1000, 0.125f));  // the first clip now lives only in the voice
    ho::VoiceId new_voice = mixer.play(mixer.clips().find("hum"), 1.0f, true);
    Mix out = mix(mixer, 2000);
    EXPECT_FLOAT_EQ(out.left(1500), 0.375f);
    mixer.stop(old_voice);
    mixer.stop(new_voice);
    EXPECT_EQ(mix(mixer, 1000).peak(glide_frames()), 0.0f);
}

TEST_F(MixerTest, TheMasterVolumeScalesEverything) {
    mixer.play(flat_clip("hum", 100, 0.5f), 1.0f, true);
    mixer.set_master_volume(0.5f);
    mix(mixer, glide_frames());
    EXPECT_FLOAT_EQ(mix(mixer, 10).left(5), 0.25f);
    mixer.set_master_volume(7.0f);  // kept within 0..1
    EXPECT_FLOAT_EQ(mixer.master_volume(), 1.0f);
}

TEST_F(MixerTest, StoppingOrQueryingNoVoiceIsHarmless) {
    mixer.stop(0);
    mixer.stop(999);
    mixer.set_volume(999, 0.5f);
    EXPECT_FALSE(mixer.is_playing(0));
    EXPECT_EQ(mixer.play(nullptr, 1.0f, false), 0u);
    EXPECT_EQ(mix(mixer, 64).peak(), 0.0f);
    EXPECT_EQ(log.errors(), 0u);
}

// Without a device the frames keep time: a clip played once still ends, so sources that wait for
// the end of a sound behave as they would with one.
TEST(MixerGameFramesTest, FramesAdvanceTheVoicesWithoutADevice) {
    ho::Log::set_echo(false);
    ho::World world;
    Mixer& mixer = world.service<Mixer>();
    EXPECT_EQ(mixer.clock(), ho::MixerClock::game_frames);
    // 0.1 s: six frames of 1/60 s and a bit.
    ho::VoiceId voice = mixer.play(flat_clip("short", 4800, 0.1f), 1.0f, false);
    world.run_frames(5);
    EXPECT_TRUE(mixer.is_playing(voice));

    mixer.set_in_background(true);
    world.run_frames(30);
    EXPECT_TRUE(mixer.is_playing(voice));
    mixer.set_in_background(false);
    world.run_frames(2);
    EXPECT_FALSE(mixer.is_playing(voice));
    ho::Log::set_echo(true);
}

// With no output to take them, the frames' samples are not made; the voices still end on the frame
// they end on in a mix: clips ending just before, at and after a frame's last sample, a longer one,
// and one at another rate.
TEST(MixerGameFramesTest, WithoutAnOutputVoicesEndOnTheFramesTheyEndOnInAMix) {
    ho::Log::set_echo(false);
    const std::vector<ClipPtr> clips = {flat_clip("before", 799, 0.1f), flat_clip("at", 800, 0.1f),
                                        flat_clip("after", 801, 0.1f), flat_clip("long", 4800, 0.1f),
                                        flat_clip("other rate", 3000, 0.1f, 44100)};
    ho::World mixed, moved;
    int handed = 0;
    mixed.service<Mixer>().set_output([&handed](const float*, int frames) { handed += frames; });
    std::vector<ho::VoiceId> in_mix, without;
    for (const ClipPtr& clip : clips) {
        in_mix.push_back(mixed.service<Mixer>().play(clip, 1.0f, false));
        without.push_back(moved.service<Mixer>().play(clip, 1.0f, false));
    }
    for (int frame = 0; frame < 8; ++frame) {
        mixed.run_frames(1);
        moved.run_frames(1);
        for (std::size_t i = 0; i < clips.size(); ++i)
            EXPECT_EQ(moved.service<Mixer>().is_playing(without[i]), mixed.service<Mixer>().is_playing(in_mix[i]))
                << "'" << clips[i]->name() << "' after frame " << frame;
    }
    EXPECT_GT(handed, 6000);
    EXPECT_FALSE(moved.service<Mixer>().is_playing(without[3]));
    ho::Log::set_echo(true);
}
