// Clips: what a clip accepts, the library by name, and the sounds the game synthesizes at start.

#include "audio_test_support.h"

#include "platform/audio/synth.h"

#include <cmath>
#include <limits>

using namespace audio_test;
using ho::AudioClip;
using ho::ClipPtr;

namespace {

class ClipTest : public AudioTest {};

struct BadClip {
    const char* what;
    int channels;
    int rate;
    std::vector<float> samples;
};

// Largest jump between neighbouring frames of one channel, the seam of a loop left out.
float largest_step(const AudioClip& clip) {
    float step = 0.0f;
    for (int c = 0; c < clip.channels(); ++c)
        for (int f = 1; f < clip.frames(); ++f) step = std::max(step, std::fabs(clip.sample(f, c) - clip.sample(f - 1, c)));
    return step;
}

float seam_step(const AudioClip& clip) {
    float step = 0.0f;
    for (int c = 0; c < clip.channels(); ++c)
        step = std::max(step, std::fabs(clip.sample(0, c) - clip.sample(clip.frames() - 1, c)));
    return step;
}

}  // namespace

TEST_F(ClipTest, RefusesWhatCannotBePlayed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const BadClip cases[] = {
        {"no channels", 0, 48000, {0.0f}},
        {"three channels", 3, 48000, {0.0f, 0.0f, 0.0f}},
        {"zero rate", 1, 0, {0.0f}},
        {"negative rate", 1, -44100, {0.0f}},
        {"half a stereo frame", 2, 48000, {0.0f, 0.1f, 0.2f}},
        {"NaN sample", 1, 48000, {0.0f, nan, 0.0f}},
        {"infinite sample", 2, 48000, {0.0f, 0.0f, -inf, 0.0f}},
    };
    for (const BadClip& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        EXPECT_EQ(AudioClip::create("bad", c.channels, c.rate, c.samples), nullptr);
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains("'bad'"));
    }
}

TEST_F(ClipTest, FramesAndLengthCountBothChannelsOnce) {
    ClipPtr stereo = AudioClip::create("s", 2, 24000, std::vector<float>(24000 * 2, 0.1f));
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->frames(), 24000);
    EXPECT_DOUBLE_EQ(stereo->seconds(), 1.0);
    ClipPtr mono = AudioClip::create("m", 1, 48000, {0.0f, -0.75f, 0.5f});
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->frames(), 3);
    EXPECT_FLOAT_EQ(mono->sample(1, 1), -0.75f);  // a mono clip answers for both sides
    EXPECT_FLOAT_EQ(mono->peak(), 0.75f);
}

TEST_F(ClipTest, LibraryFindsByNameAndALaterClipReplacesTheFirst) {
    ho::ClipLibrary library;
    ClipPtr first = flat_clip("tone", 10, 0.1f);
    ClipPtr second = flat_clip("tone", 20, 0.2f);
    library.add(first);
    library.add("alias", first);
    EXPECT_EQ(library.find("tone"), first);
    EXPECT_EQ(library.find("alias"), first);
    library.add(second);
    EXPECT_EQ(library.find("tone"), second);
    EXPECT_EQ(library.find("alias"), first);
    EXPECT_EQ(library.find("none"), nullptr);
    library.add(nullptr);
    EXPECT_EQ(library.names(), (std::vector<std::string>{"alias", "tone"}));
}

TEST_F(ClipTest, EverySynthesizedClipIsInTheMixersLibraryAndPlayable) {
    struct Expect {
        const char* name;
        int channels;
        double min_seconds, max_seconds;
    };
    const Expect expected[] = {
        {"click", 1, 0.01, 0.2},   {"typing", 1, 0.005, 0.1}, {"bite", 1, 0.05, 0.6},
        {"eating", 1, 0.5, 4.0},   {"drinking", 1, 0.5, 4.0}, {"music", 2, 16.0, 30.0},
    };
    ASSERT_EQ(std::size(expected), ho::synthesized_clip_names.size());
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        ClipPtr clip = mixer.clips().find(e.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), e.channels);
        EXPECT_EQ(clip->sample_rate(), ho::synthesis_rate);
        EXPECT_GE(clip->seconds(), e.min_seconds);
        EXPECT_LE(clip->seconds(), e.max_seconds);
        EXPECT_TRUE(std::all_of(clip->samples().begin(), clip->samples().end(), [](float s) { return std::isfinite(s); }));
        // Audible, and with room left for other sounds on top.
        EXPECT_GT(clip->peak(), 0.1f);
        EXPECT_LE(clip->peak(), 1.0f);
    }
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(ClipTest, LoopingClipsHaveNoSeam) {
    for (const char* name : {"eating", "drinking", "music"}) {
        SCOPED_TRACE(name);
        ClipPtr clip = mixer.clips().find(name);
        ASSERT_NE(clip, nullptr);
        // Wrapping from the last frame to the first must be no bigger a jump than the clip makes
        // anywhere else, or every repeat clicks.
        EXPECT_LE(seam_step(*clip), largest_step(*clip));
    }
}

TEST_F(ClipTest, OneShotsEndOnSilence) {
    for (const char* name : {"click", "typing", "bite"}) {
        SCOPED_TRACE(name);
        ClipPtr clip = mixer.clips().find(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_LT(std::fabs(clip->samples().back()), 1e-3f);
        EXPECT_LT(std::fabs(clip->samples().front()), 1e-3f);
    }
}

TEST_F(ClipTest, MusicIsWarmAndSteady) {
    ClipPtr music = mixer.clips().find("music");
    ASSERT_NE(music, nullptr);
    // The energy of the frame-to-frame change against the energy of the signal grows with the
    // square of the frequency: (2π f / rate)². Below 0.07 the weight of the sound sits under about
    // 2 kHz; buzzy waveforms or noise would be far above.
    double energy = 0.0, change = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int f = 1; f < music->frames(); ++f) {
            double s = music->sample(f, c), d = s - music->sample(f - 1, c);
            energy += s * s;
            change += d * d;
        }
    EXPECT_LT(change / energy, 0.07);
    // No stretch of a second falls silent or blares: every second's loudness stays near the whole.
    double whole = std::sqrt(energy / (2.0 * music->frames()));
    for (int second = 0; second + 1 <= static_cast<int>(music->seconds()); ++second) {
        double sum = 0.0;
        for (int f = second * music->sample_rate(); f < (second + 1) * music->sample_rate(); ++f)
            sum += music->sample(f, 0) * music->sample(f, 0) + music->sample(f, 1) * music->sample(f, 1);
        double rms = std::sqrt(sum / (2.0 * music->sample_rate()));
        EXPECT_GT(rms, whole * 0.4) << "second " << second;
        EXPECT_LT(rms, whole * 2.0) << "second " << second;
    }
    EXPECT_LE(music->peak(), 0.9f);
}

TEST_F(ClipTest, SynthesisIsTheSameEveryTime) {
    for (std::string_view name : ho::synthesized_clip_names) {
        SCOPED_TRACE(std::string(name));
        ClipPtr again = ho::synthesize_clip(name);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->samples(), mixer.clips().find(name)->samples());
    }
    EXPECT_EQ(ho::synthesize_clip("thunder"), nullptr);
}

TEST_F(ClipTest, SynthesisFollowsTheRateAsked) {
    ClipPtr at_48 = ho::synthesize_clip("bite", 48000);
    ClipPtr at_22 = ho::synthesize_clip("bite", 22050);
    ASSERT_NE(at_22, nullptr);
    EXPECT_EQ(at_22->sample_rate(), 22050);
    EXPECT_NEAR(at_22->seconds(), at_48->seconds(), 1e-3);
    EXPECT_LE(at_22->peak(), 1.0f);
}
