/*
 * Computes six named sounds sample by sample from sines, filtered noise and decaying envelopes.
 * One-shots are summed in a plain buffer and scaled by finish(), while loops are summed in a Loop,
 * whose writes wrap round, and scaled by finish_loop(). synthesize_clip picks the generator by
 * name and makes a clip of its samples. Two separate stores sit on top of it: a static vector
 * holding the whole set and a ClipCache asked by name.
 */
#include "platform/audio/synth.h"

#include "platform/audio/clip_cache.h"
#include "platform/audio/synth_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace ho {
namespace {

using namespace synth;

// ---- effects ---------------------------------------------------------------------------------

std::vector<float> make_click(int rate) {
    const double period = 1.0 / rate;
    std::vector<double> s(frames_for(0.045, rate));
    Noise noise(0xC11C4u);
    Biquad air = Biquad::high_pass(2500.0, 0.7, rate);
    // Sines, filters and noise move on one step per call, so each is called exactly once per
    // frame; a second call would raise the pitch or change the noise.
    Sine high(1700.0, rate), low(850.0, rate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) * period;
        double tone = 0.6 * high() * std::exp(-t / 0.006) + 0.35 * low() * std::exp(-t / 0.010);
        double tick = air(noise.next()) * std::exp(-t / 0.0015);
        // The 0.4 ms rise, about 19 frames at 48 kHz, keeps the start from being a hard step.
        s[i] = smooth_step(t / 0.0004) * (tone + 0.5 * tick);
    }
    return finish(std::move(s), 0.5, 0.004, rate);
}

std::vector<float> make_typing(int rate) {
    const double period = 1.0 / rate;
    std::vector<double> s(frames_for(0.03, rate));
    Noise noise(0x7E77u);
    Biquad tap = Biquad::band_pass(4200.0, 1.2, rate);
    Sine tone(2900.0, rate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) * period;
        // The slower of the two decays is down to e^-10 after 30 ms, so so short a buffer cuts
        // nothing off.
        s[i] = smooth_step(t / 0.0003) * (0.5 * tone() * std::exp(-t / 0.003) + tap(noise.next()) * std::exp(-t / 0.002));
    }
    return finish(std::move(s), 0.3, 0.004, rate);
}

// One grain of crunch: coloured noise with a crackle of sparse pops, dying away in `decay` seconds.
template <typename Add>
void crunch_grain(Add&& add, std::size_t start, double amplitude, double centre, double decay, Noise& noise,
                  int rate) {
    const double period = 1.0 / rate;
    Biquad colour = Biquad::band_pass(centre, 0.9, rate);
    // After six decay times the grain is at e^-6, about 0.0025 of its start, so stopping there is
    // not heard. A decay of 0.012 s gives 0.072 s, or 3456 frames at 48 kHz.
    std::size_t length = frames_for(decay * 6.0, rate);
    for (std::size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) * period;
        // next() is uniform in [-1, 1), so about 3 % of samples pop. A pop draws one more number,
        // so changing the threshold shifts all the noise that follows.
        double pop = noise.next() > 0.94 ? noise.next() * 2.5 : 0.0;
        double v = colour(noise.next() + pop) * std::exp(-t / decay) * smooth_step(t / 0.0008);
        // The index may pass the end of the buffer; `add` decides what happens then. The bite
        // drops such samples and the eating loop wraps them.
        add(start + i, amplitude * v);
    }
}

std::vector<float> make_bite(int rate) {
    const double period = 1.0 / rate;
    std::vector<double> s(frames_for(0.26, rate));
    auto add = [&](std::size_t i, double v) {
        if (i < s.size()) s[i] += v;
    };
    Noise noise(0xB17Eu);
    // The jaw closing: a low thump falling in pitch.
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) * period;
        // The phase is summed step by step because the frequency changes, from 170 Hz down towards
        // 80; multiplying time by the current frequency would give the wrong pitch.
        phase += two_pi * (80.0 + 90.0 * std::exp(-t / 0.05)) / rate;
        s[i] += 0.5 * std::sin(phase) * std::exp(-t / 0.035) * smooth_step(t / 0.001);
    }
    const double starts[] = {0.0, 0.018, 0.045, 0.08, 0.125};
    const double levels[] = {1.0, 0.8, 0.6, 0.45, 0.3};
    for (int g = 0; g < 5; ++g)
        crunch_grain(add, frames_for(starts[g], rate), levels[g], noise.between(1800.0, 3200.0), 0.012, noise, rate);
    return finish(std::move(s), 0.6, 0.01, rate);
}

std::vector<float> make_eating(int rate) {
    const double period = 1.0 / rate;
    Loop loop(frames_for(1.6, rate));
    auto add = [&](std::size_t i, double v) { loop.add(i, v); };
    Noise noise(0xEA7u);
    // Two bursts of quick nibbles with a pause between, as a squirrel turns the nut.
    for (double cluster : {0.05, 0.85}) {
        double at = cluster;
        // Nibbles start 85 to 110 ms apart, so the first burst is over by about 0.44 s and the
        // rest up to 0.85 s is the pause.
        for (int n = 0; n < 4; ++n) {
            double level = noise.between(0.6, 1.0);
            std::size_t start = frames_for(at, rate);
            crunch_grain(add, start, level, noise.between(1500.0, 3000.0), 0.010, noise, rate);
            Sine tap(noise.between(300.0, 400.0), rate);
            for (std::size_t i = 0; i < frames_for(0.05, rate); ++i) {
                double t = static_cast<double>(i) * period;
                loop.add(start + i, level * 0.4 * tap() * std::exp(-t / 0.008) * smooth_step(t / 0.001));
            }
            at += noise.between(0.085, 0.11);
        }
    }
    return finish_loop(loop, 0.4);
}

std::vector<float> make_drinking(int rate) {
    const double period = 1.0 / rate;
    Loop loop(frames_for(1.2, rate));
    Noise noise(0xD21Cu);
    // Laps are 0.4 s apart in a 1.2 s loop, so the step from the last back to the first is as long
    // as the others. `lap` is a copy, moved by up to 20 ms so the rhythm is not mechanical.
    for (double lap : {0.0, 0.4, 0.8}) {
        lap += noise.between(0.0, 0.02);
        // The tongue's swish.
        Biquad wet = Biquad::band_pass(900.0, 1.5, rate);
        std::size_t start = frames_for(lap, rate);
        for (std::size_t i = 0; i < frames_for(0.3, rate); ++i) {
            double t = static_cast<double>(i) * period;
            loop.add(start + i, 0.35 * wet(noise.next()) * smooth_step(t / 0.02) * std::exp(-t / 0.05));
        }
        // Then a glug or two: a bubble's note rises as it shrinks.
        double bubbles[][3] = {{0.03, 1.0, noise.between(380.0, 520.0)}, {0.12, 0.5, 0.0}};
        // The second bubble follows the first one's random pitch, so its 0.0 above is only filled
        // in here: 400 Hz gives 520.
        bubbles[1][2] = bubbles[0][2] * 1.3;
        for (const auto& bubble : bubbles) {
            std::size_t from = frames_for(lap + bubble[0], rate);
            double phase = 0.0;
            for (std::size_t i = 0; i < frames_for(0.2, rate); ++i) {
                double t = static_cast<double>(i) * period;
                // The pitch climbs to 1.64 times its start over 80 ms and then holds, so 400 Hz
                // ends at 656.
                phase += two_pi * bubble[2] * (1.0 + 8.0 * std::min(t, 0.08)) / rate;
                loop.add(from + i, bubble[1] * std::sin(phase) * std::exp(-t / 0.03) * smooth_step(t / 0.002));
            }
        }
    }
    return finish_loop(loop, 0.45);
}

// ---- music -----------------------------------------------------------------------------------

struct Note {
    // Counted from the start of the loop, not of the bar.
    double beat;
    double beats;
    int key;  // MIDI note number
};

constexpr double tempo = 84.0;  // beats a minute
// Eight bars of four beats at 84 a minute last about 22.9 s. The progression has one chord per bar
// and the tune is written out to beat 32, so both must change along with these numbers.
constexpr int bars = 8;
constexpr int beats_per_bar = 4;

// I vi IV V, then I iii IV V leading back to the start.
struct Chord {
    int root;  // bass note
    int tones[3];
};
// The tones are inverted to stay between keys 55 and 67, so the pads move in small steps while the
// bass takes the root.
constexpr Chord progression[bars] = {
    {48, {60, 64, 67}},  // C
    {45, {57, 60, 64}},  // Am
    {41, {57, 60, 65}},  // F
    {43, {55, 59, 62}},  // G
    {48, {60, 64, 67}},  // C
    {40, {55, 59, 64}},  // Em
    {41, {57, 60, 65}},  // F
    {43, {55, 59, 62}},  // G
};

constexpr Note tune[] = {
    {0.0, 1.5, 76},  {1.5, 0.5, 74},  {2.0, 1.0, 72},  {3.0, 1.0, 76},                   // C
    {4.0, 2.0, 81},  {6.0, 1.0, 79},  {7.0, 1.0, 76},                                    // Am
    {8.0, 1.5, 77},  {9.5, 0.5, 76},  {10.0, 1.0, 72}, {11.0, 1.0, 69},                  // F
    {12.0, 3.0, 74}, {15.0, 1.0, 71},                                                    // G
    {16.0, 1.5, 79}, {17.5, 0.5, 76}, {18.0, 1.0, 84}, {19.0, 1.0, 79},                  // C
    {20.0, 2.0, 79}, {22.0, 1.0, 76}, {23.0, 1.0, 71},                                   // Em
    {24.0, 1.0, 81}, {25.0, 0.5, 79}, {25.5, 0.5, 77}, {26.0, 1.0, 76}, {27.0, 1.0, 72}, // F
    {28.0, 1.5, 74}, {29.5, 0.5, 71}, {30.0, 2.0, 74},                                   // G
};

std::vector<float> make_music(int rate) {
    const double beat_seconds = 60.0 / tempo;
    const double frames_per_beat = beat_seconds * rate;
    Loop loop(static_cast<std::size_t>(std::lround(bars * beats_per_bar * frames_per_beat)), true);
    // Each position is rounded from its own beat, not added up from the last, so rounding errors
    // do not pile up along the loop.
    auto at = [&](double beat) { return static_cast<std::size_t>(std::lround(beat * frames_per_beat)); };

    const Pan spread[3] = {Pan(-0.5), Pan(0.1), Pan(0.5)};
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = progression[bar];
        double first = bar * beats_per_bar;
        // A pad rings 0.8 s past its bar and overlaps the next chord; the last bar's tail wraps
        // into the first.
        for (int n = 0; n < 3; ++n)
            pad_note(loop, at(first), beats_per_bar * beat_seconds, midi_frequency(chord.tones[n]), 0.07, spread[n], rate);
        bass_note(loop, at(first), 2.0 * beat_seconds, midi_frequency(chord.root), 0.2, rate);
        // Seven semitones up is the fifth of the chord: root 48 gives 55.
        bass_note(loop, at(first + 2.0), 1.5 * beat_seconds, midi_frequency(chord.root + 7), 0.16, rate);
    }

    // The tune, and two soft echoes of it three quarters of a beat apart, one to each side.
    Loop melody(loop.frames(), true);
    const Pan lead(0.15), first_echo(-0.6), second_echo(0.6);
    for (const Note& note : tune)
        pluck_note(melody, at(note.beat), note.beats * beat_seconds, midi_frequency(note.key), 0.22, lead, rate);
    std::size_t echo = at(0.75);
    std::size_t once = echo % loop.frames(), twice = (2 * echo) % loop.frames();
    // `once` and `twice` run ahead of i and wrap by themselves, which keeps them inside the loop
    // as add_within requires and carries the last notes' echoes over to the start.
    for (std::size_t i = 0; i < loop.frames(); ++i, once = loop.next(once), twice = loop.next(twice)) {
        double dry = (melody.left[i] + melody.right[i]) * 0.7;
        loop.left[i] += melody.left[i];
        loop.right[i] += melody.right[i];
        loop.add_within(once, 0.28 * dry, first_echo);
        loop.add_within(twice, 0.12 * dry, second_echo);
    }
    return finish_loop(loop, 0.5);
}

}  // namespace

ClipPtr synthesize_clip(std::string_view name, int sample_rate) {
    // The generators divide by the rate, so it must be positive.
    if (sample_rate <= 0) return nullptr;
    std::vector<float> samples;
    int channels = 1;
    if (name == "click") samples = make_click(sample_rate);
    else if (name == "typing") samples = make_typing(sample_rate);
    else if (name == "bite") samples = make_bite(sample_rate);
    else if (name == "eating") samples = make_eating(sample_rate);
    else if (name == "drinking") samples = make_drinking(sample_rate);
    else if (name == "music") {
        samples = make_music(sample_rate);
        // Must match make_music, whose stereo loop comes out of finish_loop as interleaved left
        // and right.
        channels = 2;
    } else {
        return nullptr;
    }
    return AudioClip::create(std::string(name), channels, sample_rate, std::move(samples));
}

const std::vector<ClipPtr>& synthesized_clips() {
    // A local static is built once even if several threads arrive together; the others wait for
    // it. The clips keep the order of synthesized_clip_names.
    static const std::vector<ClipPtr> clips = [] {
        std::vector<ClipPtr> made;
        for (std::string_view name : synthesized_clip_names) made.push_back(synthesize_clip(name));
        return made;
    }();
    return clips;
}

}  // namespace ho

namespace ho {
namespace {

// Being a local static, the cache is built at the first call and not during program start-up. It
// makes its clips at the default rate, since only the name is passed on.
ClipCache& clip_cache() {
    static ClipCache cache([](std::string_view name) { return synthesize_clip(name); },
                           {synthesized_clip_names.begin(), synthesized_clip_names.end()});
    return cache;
}

}  // namespace

ClipPtr synthesized_clip(std::string_view name) { return clip_cache().get(name); }

void synthesize_clips_ahead() { clip_cache().make_ahead(); }

}  // namespace ho
