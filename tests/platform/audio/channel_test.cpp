// Channels, pans and placement: what the player's two volumes do to the mix, how a voice sits
// left or right, how a sound falls away with distance, and what the mixer says it has played.

#include "audio_test_support.h"

#include "platform/audio/spatial.h"

using namespace audio_test;
using ho::AudioChannel;
using ho::Mixer;
using ho::VoiceStart;

namespace {

class ChannelTest : public AudioTest {};

// Full volume and looping, so the voice sounds until the test stops it, however much is mixed.
VoiceStart on(AudioChannel channel, float pan = 0.0f) { return VoiceStart{1.0f, pan, channel, true}; }

}  // namespace

TEST_F(ChannelTest, EachVolumeTurnsOnlyItsOwnChannel) {
    struct Case {
        float music, effects, expected;
    };
    // A music voice of 0.2 and an effects voice of 0.3 sound together.
    const Case cases[] = {{1.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.3f}, {1.0f, 0.0f, 0.2f}, {0.5f, 0.5f, 0.25f}, {0.0f, 0.0f, 0.0f}};
    // Each expected value is 0.2 * music + 0.3 * effects: halves give 0.1 + 0.15 = 0.25. The
    // loudest sum, 0.5, stays in the range the mixer's limit passes unchanged, so the values can
    // be compared directly.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << ", effects " << c.effects);
        mixer.set_channel_volume(AudioChannel::music, c.music);
        mixer.set_channel_volume(AudioChannel::effects, c.effects);
        auto music = mixer.play(flat_clip("tune", 4800, 0.2f), on(AudioChannel::music));
        auto effect = mixer.play(flat_clip("step", 4800, 0.3f), on(AudioChannel::effects));
        Mix out = mix(mixer, 4800);
        // Read late in the mix, so a volume still gliding from the previous case has settled.
        EXPECT_NEAR(out.left(4000), c.expected, 1e-5f);
        EXPECT_NEAR(out.right(4000), c.expected, 1e-5f);
        mixer.stop(music);
        mixer.stop(effect);
        // Stopped voices may need some frames to fade out; mixing them away here keeps their tail
        // out of the next case.
        mix(mixer, 960);
    }
}

TEST_F(ChannelTest, AChannelTurnedDownWhilePlayingGlidesInsteadOfStepping) {
    mixer.play(flat_clip("tune", 48000, 0.5f), on(AudioChannel::music));
    // Lets the voice sound at its full 0.5 first, so the change below meets a voice already
    // playing.
    mix(mixer, 480);
    mixer.set_channel_volume(AudioChannel::music, 0.0f);
    Mix out = mix(mixer, 960);
    // An abrupt cut would be a jump of 0.5 between two frames. With at most 0.01 a frame, the fall
    // has to spread over 50 frames or more, and the exact zero below requires it to finish within
    // this mix.
    for (int f = 1; f < out.frames(); ++f) EXPECT_LE(std::fabs(out.left(f) - out.left(f - 1)), 0.01f) << f;
    EXPECT_EQ(out.left(out.frames() - 1), 0.0f);
}

TEST_F(ChannelTest, APanMovesTheVoiceToItsSideAndTheCentreIsUntouched) {
    struct Case {
        float pan, left, right;
    };
    // Panning lowers only the far side and never raises the near one. Halfway to the right, the
    // left is scaled by the cosine of 45 degrees, 0.4 * 0.7071 = 0.283, while the right keeps 0.4.
    const Case cases[] = {{0.0f, 0.4f, 0.4f}, {1.0f, 0.0f, 0.4f}, {-1.0f, 0.4f, 0.0f}, {0.5f, 0.4f * 0.70710678f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        auto voice = mixer.play(flat_clip("tone", 4800, 0.4f), on(AudioChannel::effects, c.pan));
        Mix out = mix(mixer, 2400);
        EXPECT_NEAR(out.left(2000), c.left, 1e-5f);
        EXPECT_NEAR(out.right(2000), c.right, 1e-5f);
        mixer.stop(voice);
        mix(mixer, 960);
    }
}

TEST_F(ChannelTest, ThePlayingVoicesAndEveryClipHeardAreReported) {
    auto step = flat_clip("footstep", 480, 0.1f);
    mixer.play(step, VoiceStart{0.5f, 0.25f, AudioChannel::effects, false});
    mixer.play(step, 1.0f, false);
    auto tune = mixer.play(flat_clip("tune", 48000, 0.1f), on(AudioChannel::music));
    // Read before anything is mixed: voices are listed as soon as they are played, in the order
    // they were started.
    auto voices = mixer.voices();
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_EQ(voices[0].clip, "footstep");
    EXPECT_FLOAT_EQ(voices[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(voices[0].pan, 0.25f);
    EXPECT_EQ(voices[2].channel, AudioChannel::music);
    // Twice the length of the 480-frame steps, so both one-shots run out while the tune plays on.
    mix(mixer, 960);
    // The steps have ended; what was heard stays counted.
    voices = mixer.voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].id, tune);
    // Counted by clip name for each play, so two overlapping voices of one clip make two.
    EXPECT_EQ(mixer.heard().at("footstep"), 2);
    EXPECT_EQ(mixer.heard().at("tune"), 1);
}

TEST(PlaceSound, FallsAwayWithDistanceAndSitsOnItsSide) {
    // The listener's second vector points to its right, along x, so a sound along z is straight
    // ahead.
    const ho::Listener ear{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    const ho::Rolloff rolloff{2.0f, 40.0f};
    // Starts above any gain expected here, so the first distance passes the comparison.
    float previous = 2.0f;
    for (float distance : {0.5f, 2.0f, 4.0f, 10.0f, 30.0f, 35.0f, 39.9f}) {
        SCOPED_TRACE(distance);
        auto placed = ho::place_sound(ear, {0.0f, 0.0f, distance}, rolloff);
        // Equal gains are allowed, since close to the listener the gain stays level at 1 before it
        // starts to fall.
        EXPECT_LE(placed.gain, previous);
        // Still audible at 39.9; silence is reached only at the rolloff's far distance of 40,
        // checked below.
        EXPECT_GT(placed.gain, 0.0f);
        EXPECT_NEAR(placed.pan, 0.0f, 1e-6f);  // straight ahead
        previous = placed.gain;
    }
    EXPECT_FLOAT_EQ(ho::place_sound(ear, {0.0f, 0.0f, 1.0f}, rolloff).gain, 1.0f);
    EXPECT_FLOAT_EQ(ho::place_sound(ear, {0.0f, 0.0f, 40.0f}, rolloff).gain, 0.0f);
    EXPECT_FLOAT_EQ(ho::place_sound(ear, {8.0f, 0.0f, 0.0f}, rolloff).pan, ho::widest_pan);
    EXPECT_FLOAT_EQ(ho::place_sound(ear, {-8.0f, 0.0f, 0.0f}, rolloff).pan, -ho::widest_pan);
    // At the ear itself a sound is in the middle, not at one side.
    EXPECT_FLOAT_EQ(ho::place_sound(ear, {0.0f, 0.0f, 0.0f}, rolloff).pan, 0.0f);
    auto nowhere = ho::place_sound(ear, {NAN, 0.0f, 0.0f}, rolloff);
    // NaN equals nothing, so this also fails if the bad position leaks into the gain; the sound
    // must come out silent.
    EXPECT_EQ(nowhere.gain, 0.0f);
}
