#include "sound/music_clips.h"

#include "platform/audio/synth_kit.h"

#include <cmath>
#include <numeric>

namespace game {
namespace {

using namespace ho::synth;

constexpr int music_rate = 24000;

struct Chord {
    int root;  // bass note
    int tones[3];
};

struct Theme {
    double tempo;  // beats a minute
    int beats_per_bar;
    std::vector<Chord> chords;  // one a bar
    int tune_bars;
    int key;                    // the tonic, for the tune's scale
    std::uint32_t tune_seed;
    double pluck_level;
};

// The themes are made on first use and never destroyed: the clips may still be in the making, on
// the thread that makes them ahead, while the process ends and destroys its statics.
const Theme& menu_theme() {
    // F major, in three: F Dm Bb C | F Am Bb C.
    static const Theme& theme = *new Theme{96.0, 3,
                             {{41, {57, 60, 65}}, {38, {57, 62, 65}}, {46, {58, 62, 65}}, {48, {55, 60, 64}},
                              {41, {57, 60, 65}}, {45, {57, 60, 64}}, {46, {58, 62, 65}}, {48, {55, 60, 64}}},
                             14, 65, 0x3E4Du, 0.2};
    return theme;
}

const Theme& play_theme() {
    // C major, in four: C Am F G | C Em F G.
    static const Theme& theme = *new Theme{84.0, 4,
                             {{48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}},
                              {48, {60, 64, 67}}, {40, {55, 59, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}},
                             10, 72, 0x91A7u, 0.18};
    return theme;
}

double beat_seconds(const Theme& theme) { return 60.0 / theme.tempo; }

std::size_t beat_frame(const Theme& theme, double beat) {
    return static_cast<std::size_t>(std::lround(beat * beat_seconds(theme) * music_rate));
}

std::size_t bars_frames(const Theme& theme, int bars) { return beat_frame(theme, static_cast<double>(bars * theme.beats_per_bar)); }

ho::ClipPtr stereo_clip(const char* name, const Loop& loop, double peak) {
    return ho::AudioClip::create(name, 2, music_rate, finish_loop(loop, peak));
}

// Keeps one side of a loop made in stereo: the tune and the tense layer are single lines, placed by
// their voice's pan, so they are kept at half the memory.
ho::ClipPtr mono_clip(const char* name, const Loop& loop, double peak) {
    Loop mono(loop.frames());
    for (std::size_t i = 0; i < loop.frames(); ++i) mono.left[i] = loop.left[i] + loop.right[i];
    return ho::AudioClip::create(name, 1, music_rate, finish_loop(mono, peak));
}

ho::ClipPtr bed(const Theme& theme, const char* name) {
    const int bars = static_cast<int>(theme.chords.size());
    Loop loop(bars_frames(theme, bars), true);
    const double beat = beat_seconds(theme);
    const Pan spread[3] = {Pan(-0.5), Pan(0.1), Pan(0.5)};
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = theme.chords[static_cast<std::size_t>(bar)];
        const double first = bar * theme.beats_per_bar;
        for (int n = 0; n < 3; ++n)
            pad_note(loop, beat_frame(theme, first), theme.beats_per_bar * beat, midi_frequency(chord.tones[n]), 0.07,
                     spread[n], music_rate);
        bass_note(loop, beat_frame(theme, first), 2.0 * beat, midi_frequency(chord.root), 0.2, music_rate);
        // The fifth answers the root on the third beat.
        const double answer = 2.0;
        bass_note(loop, beat_frame(theme, first + answer), (theme.beats_per_bar - answer - 0.5) * beat,
                  midi_frequency(chord.root + 7), 0.15, music_rate);
    }
    return stereo_clip(name, loop, 0.42);
}

// The tune: a walk over the major pentatonic of the key, which sits well over every chord of the
// bed whatever bar it meets, in rhythms a bar long, each two bars ending on a held note.
ho::ClipPtr tune(const Theme& theme, const char* name) {
    Loop loop(bars_frames(theme, theme.tune_bars), true);
    Noise noise(theme.tune_seed);
    const int steps[] = {0, 2, 4, 7, 9};
    auto pitch = [&](int degree) { return theme.key + 12 * (degree / 5) + steps[degree % 5]; };
    const std::vector<std::vector<double>> four = {{1.5, 0.5, 1.0, 1.0}, {1.0, 1.0, 2.0}, {0.5, 0.5, 1.0, 2.0}, {2.0, 1.0, 1.0},
                                                   {1.0, 0.5, 0.5, 1.0, 1.0}};
    const std::vector<std::vector<double>> three = {{1.0, 1.0, 1.0}, {2.0, 1.0}, {1.5, 0.5, 1.0}, {1.0, 0.5, 0.5, 1.0}};
    const auto& rhythms = theme.beats_per_bar == 3 ? three : four;
    const Pan centre(0.0);
    int degree = 5;  // the tonic an octave up from the key's own
    for (int bar = 0; bar < theme.tune_bars; ++bar) {
        const double first = bar * theme.beats_per_bar;
        const bool phrase_end = bar % 2 == 1;
        std::vector<double> rhythm = phrase_end ? std::vector<double>{static_cast<double>(theme.beats_per_bar)}
                                                : rhythms[static_cast<std::size_t>((noise.next() * 0.5 + 0.5) * rhythms.size()) % rhythms.size()];
        double at = first;
        for (double length : rhythm) {
            const double r = noise.next();
            const int move = r < -0.6 ? -2 : r < -0.1 ? -1 : r < 0.3 ? 1 : r < 0.6 ? 0 : 2;
            degree = std::clamp(degree + move, 2, 11);
            // A rest now and then lets the tune breathe.
            if (!phrase_end && noise.next() > 0.8) {
                at += length;
                continue;
            }
            pluck_note(loop, beat_frame(theme, at), length * beat_seconds(theme), midi_frequency(pitch(degree)),
                       theme.pluck_level, centre, music_rate);
            at += length;
        }
    }
    return mono_clip(name, loop, 0.3);
}

// The chase: the bass driving in eighths on each bar's root, a low drum on the beats and a shaker
// between them.
ho::ClipPtr tense(const Theme& theme, const char* name) {
    const int bars = static_cast<int>(theme.chords.size());
    Loop loop(bars_frames(theme, bars), true);
    Noise noise(0x7E45u);
    const Pan centre(0.0);
    const double eighth = beat_seconds(theme) / 2.0;
    for (int bar = 0; bar < bars; ++bar) {
        const int root = theme.chords[static_cast<std::size_t>(bar)].root - 12;
        for (int e = 0; e < theme.beats_per_bar * 2; ++e) {
            const double beat = bar * theme.beats_per_bar + e * 0.5;
            const int key = e % 4 == 3 ? root + 12 : root;
            bass_note(loop, beat_frame(theme, beat), eighth * 0.7, midi_frequency(key), e % 2 == 0 ? 0.22 : 0.15, music_rate);
            // The drum: a falling thump on every beat, harder on the first.
            const std::size_t from = beat_frame(theme, beat);
            if (e % 2 == 0) {
                double phase = 0.0;
                const double level = e == 0 ? 0.5 : 0.32;
                for (std::size_t i = 0; i < frames_for(0.25, music_rate); ++i) {
                    const double t = static_cast<double>(i) / music_rate;
                    phase += two_pi * (50.0 + 60.0 * std::exp(-t / 0.03)) / music_rate;
                    loop.add_within((from + i) % loop.frames(), level * std::sin(phase) * std::exp(-t / 0.09) * smooth_step(t / 0.002), centre);
                }
            } else {
                Biquad shaker = Biquad::high_pass(6000.0, 0.7, music_rate);
                for (std::size_t i = 0; i < frames_for(0.06, music_rate); ++i) {
                    const double t = static_cast<double>(i) / music_rate;
                    loop.add_within((from + i) % loop.frames(), 0.12 * shaker(noise.next()) * std::exp(-t / 0.015) * smooth_step(t / 0.004), centre);
                }
            }
        }
    }
    return mono_clip(name, loop, 0.35);
}

}  // namespace

const std::vector<std::string>& music_clip_names() {
    static const std::vector<std::string> names = {menu_bed, menu_tune, play_bed, play_tune, play_tense};
    return names;
}

ho::ClipPtr make_music_clip(std::string_view name) {
    if (name == menu_bed) return bed(menu_theme(), menu_bed);
    if (name == menu_tune) return tune(menu_theme(), menu_tune);
    if (name == play_bed) return bed(play_theme(), play_bed);
    if (name == play_tune) return tune(play_theme(), play_tune);
    if (name == play_tense) return tense(play_theme(), play_tense);
    return nullptr;
}

double theme_repeat_seconds(std::string_view bed_name) {
    const Theme& theme = bed_name == menu_bed ? menu_theme() : play_theme();
    const int bars = std::lcm(static_cast<int>(theme.chords.size()), theme.tune_bars);
    return bars * theme.beats_per_bar * beat_seconds(theme);
}

}  // namespace game
