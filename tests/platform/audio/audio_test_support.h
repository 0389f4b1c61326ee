#pragma once
// Shared pieces of the audio tests: clips whose every sample is known, buffer measures, and a
// fixture with a world, a log capture and a mixer that only advances when the test mixes.

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace audio_test {

// Every frame `level`: a mix of it is easy to predict exactly.
inline ho::ClipPtr flat_clip(std::string name, int frames, float level, int rate = ho::Mixer::preferred_rate) {
    return ho::AudioClip::create(std::move(name), 1, rate, std::vector<float>(frames, level));
}

// Rises from -0.5 towards 0.5: no two frames alike, so a repeat or a shift shows.
inline ho::ClipPtr ramp_clip(std::string name, int frames, int rate = ho::Mixer::preferred_rate) {
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i) samples[i] = -0.5f + static_cast<float>(i) / frames;
    return ho::AudioClip::create(std::move(name), 1, rate, std::move(samples));
}

// Left and right hold different ramps, to show the sides stay apart.
inline ho::ClipPtr stereo_clip(std::string name, int frames) {
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(0.4f * static_cast<float>(i) / frames);
        samples.push_back(-0.4f * static_cast<float>(i) / frames);
    }
    return ho::AudioClip::create(std::move(name), 2, ho::Mixer::preferred_rate, std::move(samples));
}

// Interleaved stereo, as the mixer writes it.
struct Mix {
    std::vector<float> samples;
    int frames() const { return static_cast<int>(samples.size() / ho::Mixer::channels); }
    float left(int frame) const { return samples[frame * ho::Mixer::channels]; }
    float right(int frame) const { return samples[frame * ho::Mixer::channels + 1]; }
    // Largest magnitude over frames [from, to).
    float peak(int from = 0, int to = -1) const {
        if (to < 0) to = frames();
        float p = 0.0f;
        for (int f = from; f < to; ++f) p = std::max({p, std::fabs(left(f)), std::fabs(right(f))});
        return p;
    }
    bool all_finite() const {
        return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
    }
};

inline Mix mix(ho::Mixer& mixer, int frames) {
    Mix out;
    // Filled with a marker so a frame the mixer forgot to write shows.
    out.samples.assign(static_cast<std::size_t>(frames) * ho::Mixer::channels, 12345.0f);
    mixer.mix_into(out.samples.data(), frames);
    return out;
}

// The frames a gliding change takes to settle, with a frame to spare.
inline int glide_frames() {
    return static_cast<int>(std::ceil(ho::Mixer::glide_seconds * ho::Mixer::preferred_rate)) + 1;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ho::Log::set_echo(false);
        mixer.use_clock_by_hand();
    }
    void TearDown() override { ho::Log::set_echo(true); }

    ho::LogCapture log;
    ho::World world;
    ho::Mixer& mixer = world.service<ho::Mixer>();
};

}  // namespace audio_test
