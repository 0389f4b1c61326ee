/*
 * Builds the game's clips from code, by name. makers() maps each name to a function,
 * game_clip_names() lists the keys, and make_game_clip() runs the function it finds. One-shots add
 * noise bursts and sine sweeps into a Shot, which done() turns into a clip; wind and river are
 * made longer than needed and folded into loops by seamless(). Music names are passed on to
 * make_music_clip(). Noise sources start from constant seeds, and draws are taken in order, so an
 * extra draw shifts all that follow it in the same clip.
 */
#include "sound/game_clips.h"

#include "sound/music_clips.h"

#include "platform/audio/synth_kit.h"

#include <cmath>
#include <functional>
#include <map>

namespace game {
namespace {

using namespace ho::synth;

constexpr int effect_rate = 48000;
// Half the effect rate is enough here, as the ambience filters are set no higher than 2500 Hz. The
// 14-second wind loop takes 336,000 samples instead of 672,000.
constexpr int ambience_rate = 24000;

// A one-shot being made: seconds of silence to add sounds into.
struct Shot {
    std::vector<double> s;
    int rate;
    Shot(double seconds, int rate_) : s(frames_for(seconds, rate_)), rate(rate_) {}
    // A sample past the end is dropped, so a sound that overruns the clip is cut off instead of
    // writing outside the vector.
    void add(std::size_t i, double v) {
        if (i < s.size()) s[i] += v;
    }
    std::size_t at(double seconds) const { return frames_for(seconds, rate); }
};

// Filtered noise with a quick rise and an exponential fall: rustles, scratches, hisses.
void noise_burst(Shot& shot, double start, double length, Biquad filter, double level, double attack, double decay,
                 Noise& noise) {
    // The filter comes by value, so each burst starts with its own filter state, while the noise
    // comes by reference and runs on from burst to burst. Nothing fades the end, so the length
    // should cover several decays: 0.08 seconds at a decay of 0.018 falls to about 1 percent.
    const std::size_t from = shot.at(start), count = shot.at(length);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / shot.rate;
        shot.add(from + i, level * filter(noise.next()) * smooth_step(t / attack) * std::exp(-t / decay));
    }
}

// A sine gliding from `from_hz` to `to_hz` (exponentially, as a voice does), shaped the same way.
void sweep(Shot& shot, double start, double length, double from_hz, double to_hz, double level, double attack,
           double decay, double vibrato_hz = 0.0, double vibrato_depth = 0.0) {
    const std::size_t from = shot.at(start), count = shot.at(length);
    // The phase is summed step by step because the pitch changes; taking the sine of the present
    // pitch times t would bend the glide.
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / shot.rate;
        const double k = length > 0.0 ? t / length : 0.0;
        // Equal times give equal ratios, so both ends must be above zero. From 420 to 900 Hz the
        // halfway pitch is about 615 Hz, not 660.
        double hz = from_hz * std::pow(to_hz / from_hz, k);
        if (vibrato_depth > 0.0) hz *= 1.0 + vibrato_depth * std::sin(two_pi * vibrato_hz * t);
        phase += two_pi * hz / shot.rate;
        // Brings the last 10 ms down to zero, since a slow decay may leave the tone loud at its
        // end: the mouse's cry, 0.16 seconds at a decay of 0.2, would stop at about 45 percent and
        // click.
        const double edge = 1.0 - smooth_step((t - length + 0.01) / 0.01);
        shot.add(from + i, level * std::sin(phase) * smooth_step(t / attack) * std::exp(-t / decay) * edge);
    }
}

// A voice with harmonics, for the cat: the sum of the first partials of a glide, through a formant.
void harmonic_voice(Shot& shot, double start, double length, double from_hz, double peak_hz, double to_hz, double level,
                    double formant) {
    const std::size_t from = shot.at(start), count = shot.at(length);
    Biquad body = Biquad::band_pass(formant, 1.5, shot.rate);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / shot.rate;
        const double k = t / length;
        // The pitch peaks at 40 percent of the length. The cat's cry climbs from 420 to 620 Hz in
        // its first 0.22 seconds, then sinks to 380 Hz by 0.55.
        const double hz = k < 0.4 ? from_hz + (peak_hz - from_hz) * smooth_step(k / 0.4)
                                  : peak_hz + (to_hz - peak_hz) * smooth_step((k - 0.4) / 0.6);
        phase += two_pi * hz / shot.rate;
        double v = 0.0;
        // Multiplying the one phase by h keeps the six partials locked together while the pitch
        // glides.
        for (int h = 1; h <= 6; ++h) v += std::sin(phase * h) / h;
        // There is no exponential fall here: the voice holds its level until the last 0.12
        // seconds.
        const double env = smooth_step(t / 0.04) * (1.0 - smooth_step((t - length + 0.12) / 0.12));
        // Part of the unfiltered voice is kept, so partials far from the formant are still heard.
        shot.add(from + i, level * env * (0.4 * v + body(v)));
    }
}

// One channel is enough, because the pan belongs to the voice when the clip is played. Moving
// shot.s leaves shot.rate untouched, so the order of the arguments does not matter.
ho::ClipPtr done(const char* name, Shot shot, double peak) {
    return ho::AudioClip::create(name, 1, shot.rate, finish(std::move(shot.s), peak, 0.006, shot.rate));
}

// ---- the squirrel ------------------------------------------------------------------------------

// A paw on grass: a brush of leaves, two paws a moment apart.
ho::ClipPtr footstep_grass() {
    Shot shot(0.12, effect_rate);
    Noise noise(0x6A55u);
    noise_burst(shot, 0.0, 0.08, Biquad::band_pass(2200.0, 1.1, effect_rate), 1.0, 0.004, 0.018, noise);
    // The second paw comes 35 ms later, lower and quieter, while the first is still dying away.
    noise_burst(shot, 0.035, 0.08, Biquad::band_pass(1700.0, 1.1, effect_rate), 0.7, 0.004, 0.02, noise);
    sweep(shot, 0.0, 0.05, 140.0, 90.0, 0.25, 0.002, 0.015);
    return done("footstep_grass", std::move(shot), 0.35);
}

// Claws on wood: a hollow knock with a tick on top.
ho::ClipPtr footstep_wood() {
    Shot shot(0.12, effect_rate);
    Noise noise(0x300Du);
    // The band is much narrower than on grass (4.0 against 1.1), which lets the noise ring near
    // 750 Hz like something hollow.
    noise_burst(shot, 0.0, 0.06, Biquad::band_pass(750.0, 4.0, effect_rate), 1.2, 0.0008, 0.02, noise);
    sweep(shot, 0.0, 0.08, 480.0, 420.0, 0.5, 0.001, 0.022);
    noise_burst(shot, 0.0, 0.01, Biquad::high_pass(5000.0, 0.7, effect_rate), 0.5, 0.0003, 0.002, noise);
    sweep(shot, 0.03, 0.07, 520.0, 460.0, 0.3, 0.001, 0.018);
    return done("footstep_wood", std::move(shot), 0.4);
}

// A paw in the shallows: a wet pat and a small bubble.
ho::ClipPtr footstep_water() {
    Shot shot(0.18, effect_rate);
    Noise noise(0x3A7Eu);
    noise_burst(shot, 0.0, 0.12, Biquad::band_pass(1500.0, 0.9, effect_rate), 1.0, 0.002, 0.035, noise);
    // The rising pitch is what makes this a bubble; the falling sweeps elsewhere sound like thuds.
    sweep(shot, 0.02, 0.09, 650.0, 1400.0, 0.35, 0.003, 0.03);
    noise_burst(shot, 0.05, 0.1, Biquad::band_pass(2600.0, 1.2, effect_rate), 0.4, 0.004, 0.03, noise);
    return done("footstep_water", std::move(shot), 0.35);
}

// Claws gripping bark on the way up: three quick scratches.
ho::ClipPtr climb_bark() {
    Shot shot(0.3, effect_rate);
    Noise noise(0xBA4Cu);
    for (double at : {0.0, 0.07, 0.15}) {
        // The centre of each scratch is drawn from the same noise that then fills it, so no two of
        // the three sound alike.
        noise_burst(shot, at, 0.07, Biquad::band_pass(noise.between(2800.0, 4200.0), 1.4, effect_rate), 1.0, 0.012,
                    0.025, noise);
        sweep(shot, at, 0.03, 700.0, 600.0, 0.15, 0.001, 0.01);
    }
    return done("climb_bark", std::move(shot), 0.33);
}

// Back on the ground after a drop: a soft thud and a rustle.
ho::ClipPtr land() {
    Shot shot(0.3, effect_rate);
    Noise noise(0x1A4Du);
    // The thud carries the weight: it drops an octave, from 110 to 55 Hz, and outlasts the rustle
    // with a decay of 0.06 against 0.04.
    sweep(shot, 0.0, 0.25, 110.0, 55.0, 1.0, 0.002, 0.06);
    noise_burst(shot, 0.0, 0.2, Biquad::band_pass(1800.0, 0.7, effect_rate), 0.6, 0.003, 0.04, noise);
    return done("land", std::move(shot), 0.5);
}

// Teeth that find a creature: a hard snap with a thump under it.
ho::ClipPtr bite_hit() {
    Shot shot(0.25, effect_rate);
    Noise noise(0xB1B1u);
    // The snap is over within a few hundredths of a second, and the sweep and the later noise
    // carry the rest of the hit.
    noise_burst(shot, 0.0, 0.05, Biquad::band_pass(2600.0, 0.9, effect_rate), 1.4, 0.0005, 0.008, noise);
    sweep(shot, 0.0, 0.2, 220.0, 70.0, 1.0, 0.001, 0.045);
    noise_burst(shot, 0.012, 0.12, Biquad::band_pass(1200.0, 1.0, effect_rate), 0.6, 0.002, 0.03, noise);
    return done("bite_hit", std::move(shot), 0.7);
}

// Rises in pitch, where drop() falls, so the two can be told apart by ear.
ho::ClipPtr pickup() {
    Shot shot(0.15, effect_rate);
    Noise noise(0x9C4Bu);
    sweep(shot, 0.0, 0.1, 420.0, 900.0, 0.8, 0.002, 0.04);
    noise_burst(shot, 0.0, 0.03, Biquad::band_pass(3000.0, 1.0, effect_rate), 0.5, 0.001, 0.006, noise);
    return done("pickup", std::move(shot), 0.4);
}

// The counterpart of pickup(): the glide goes down and lasts twice as long.
ho::ClipPtr drop() {
    Shot shot(0.25, effect_rate);
    Noise noise(0xD409u);
    sweep(shot, 0.0, 0.2, 320.0, 110.0, 0.8, 0.002, 0.05);
    noise_burst(shot, 0.0, 0.15, Biquad::band_pass(1600.0, 0.8, effect_rate), 0.5, 0.002, 0.03, noise);
    return done("drop", std::move(shot), 0.4);
}

// Food put away in the hollow: a knock on wood and two warm notes, a small reward.
ho::ClipPtr store() {
    Shot shot(0.9, effect_rate);
    Noise noise(0x5702u);
    noise_burst(shot, 0.0, 0.06, Biquad::band_pass(700.0, 4.0, effect_rate), 1.0, 0.001, 0.02, noise);
    // With both ends of the sweep equal the pitch stays still. Keys 84 and 88 are about 1047 and
    // 1319 Hz, a major third, and the second note enters while the first still sounds.
    sweep(shot, 0.06, 0.6, midi_frequency(84), midi_frequency(84), 0.5, 0.004, 0.25);
    sweep(shot, 0.16, 0.7, midi_frequency(88), midi_frequency(88), 0.5, 0.004, 0.3);
    return done("store", std::move(shot), 0.45);
}

// Through the doorway of the hollow: the brush of fur through a narrow opening.
ho::ClipPtr passage() {
    Shot shot(0.5, effect_rate);
    Noise noise(0x9A55u);
    const std::size_t count = shot.s.size();
    // The rustle rises in pitch as the squirrel squeezes through.
    Biquad low = Biquad::band_pass(600.0, 0.8, effect_rate), high = Biquad::band_pass(2200.0, 0.8, effect_rate);
    // Written sample by sample because two filters are blended: halfway through the 0.45-second
    // blend, at 0.225, they weigh the same. Both run on every sample, even at zero weight, so that
    // their state is ready when they are heard.
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / effect_rate;
        const double n = noise.next();
        const double k = smooth_step(t / 0.45);
        // Rises over 0.12 seconds, starts to fall at 0.25 and reaches zero at 0.5, the end of the
        // clip.
        const double env = smooth_step(t / 0.12) * (1.0 - smooth_step((t - 0.25) / 0.25));
        shot.add(i, env * ((1.0 - k) * low(n) + k * high(n)));
    }
    return done("passage", std::move(shot), 0.4);
}

// ---- the creatures -----------------------------------------------------------------------------

enum class Utterance { cry, alert, death };

ho::ClipPtr snake(Utterance what, const char* name) {
    Shot shot(what == Utterance::death ? 1.2 : what == Utterance::alert ? 0.7 : 0.4, effect_rate);
    // Adding the utterance to the seed gives each of the three its own noise; scorpion() and cat()
    // do the same.
    Noise noise(0x5A4Eu + static_cast<unsigned>(what));
    const std::size_t count = shot.s.size();
    // A hiss kept under 9 kHz: a full-band one is harsh and buries everything else.
    Biquad hiss = Biquad::band_pass(what == Utterance::death ? 2800.0 : 4200.0, 1.2, effect_rate);
    Biquad body = Biquad::low_pass(8000.0, 0.7, effect_rate);
    // Feeds the body filter below, so that the two together pass a wide band from about 2000 to
    // 8000 Hz under the narrower hiss.
    Biquad air = Biquad::high_pass(2000.0, 0.7, effect_rate);
    const double length = static_cast<double>(count) / effect_rate;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / effect_rate;
        // Full until half the length, then down to zero at the end: an alert of 0.7 seconds starts
        // to fall at 0.35. The alert's rattle then swings this between 0.2 and 1.0 of itself, 28
        // times a second.
        double env = smooth_step(t / 0.05) * (1.0 - smooth_step((t - length * 0.5) / (length * 0.5)));
        // The alert rattles; the death hiss sinks away.
        if (what == Utterance::alert) env *= 0.6 + 0.4 * std::sin(two_pi * 28.0 * t);
        if (what == Utterance::death) env *= std::exp(-t / 0.6);
        const double n = noise.next();
        shot.add(i, env * (hiss(n) + 0.4 * body(air(n))));
    }
    return done(name, std::move(shot), 0.35);
}

ho::ClipPtr scorpion(Utterance what, const char* name) {
    const double length = what == Utterance::death ? 1.2 : what == Utterance::alert ? 0.7 : 0.4;
    Shot shot(length, effect_rate);
    Noise noise(0x5C02u + static_cast<unsigned>(what));
    // A chitter of clicks; the death's slow down and fade.
    double at = 0.0, gap = what == Utterance::alert ? 0.018 : 0.03;
    // Stopping 0.03 seconds early leaves room for the last click, which is 0.02 long.
    while (at < length - 0.03) {
        noise_burst(shot, at, 0.02, Biquad::band_pass(noise.between(2200.0, 3400.0), 3.0, effect_rate), 1.0, 0.0004,
                    0.003, noise);
        // Each gap is 12 percent longer than the one before, so it doubles in about six clicks.
        // That gives around fifteen clicks in the death's 1.2 seconds.
        if (what == Utterance::death) gap *= 1.12;
        at += gap * noise.between(0.8, 1.2);
    }
    // A quiet bed of noise under the clicks joins them into one sound; the death goes without it,
    // so its widening gaps stay silent.
    if (what != Utterance::death) noise_burst(shot, 0.0, length, Biquad::band_pass(1200.0, 2.0, effect_rate), 0.25, 0.05, length / 2.0, noise);
    return done(name, std::move(shot), 0.5);
}

ho::ClipPtr mouse(Utterance what, const char* name) {
    Shot shot(what == Utterance::death ? 0.8 : 0.45, effect_rate);
    // The last two numbers are the vibrato: 18 times a second, 2 percent either way, or 72 Hz at
    // the starting pitch of 3600.
    if (what == Utterance::cry) sweep(shot, 0.0, 0.16, 3600.0, 4600.0, 1.0, 0.01, 0.2, 18.0, 0.02);
    if (what == Utterance::alert) {
        sweep(shot, 0.0, 0.1, 3900.0, 4700.0, 1.0, 0.008, 0.2, 22.0, 0.02);
        sweep(shot, 0.15, 0.12, 4100.0, 5000.0, 0.9, 0.008, 0.2, 22.0, 0.02);
    }
    // The only one of the mouse's sounds that falls in pitch, with a slower and deeper vibrato.
    if (what == Utterance::death) sweep(shot, 0.0, 0.7, 4400.0, 1800.0, 1.0, 0.01, 0.35, 9.0, 0.03);
    return done(name, std::move(shot), 0.4);
}

ho::ClipPtr cat(Utterance what, const char* name) {
    Shot shot(what == Utterance::death ? 1.6 : what == Utterance::alert ? 1.0 : 0.6, effect_rate);
    Noise noise(0xCA7u + static_cast<unsigned>(what));
    if (what == Utterance::cry) harmonic_voice(shot, 0.0, 0.55, 420.0, 620.0, 380.0, 1.0, 1100.0);
    if (what == Utterance::alert) {
        // A hiss, then a growl.
        noise_burst(shot, 0.0, 0.5, Biquad::high_pass(2500.0, 0.8, effect_rate), 1.0, 0.02, 0.2, noise);
        // Starts at 0.35, before the hiss ends at 0.5, so the two overlap without a gap.
        harmonic_voice(shot, 0.35, 0.6, 180.0, 220.0, 170.0, 0.9, 700.0);
    }
    if (what == Utterance::death) harmonic_voice(shot, 0.0, 1.5, 600.0, 700.0, 240.0, 1.0, 1000.0);
    return done(name, std::move(shot), 0.55);
}

// The partner answering: a bright trill of three chirps.
ho::ClipPtr partner_call() {
    // The chirps start 0.11 seconds apart and last 0.09, which leaves 20 ms of silence between
    // them. Each is 150 Hz higher and 0.15 quieter than the last, so the third goes from 2500 to
    // 3400 Hz at level 0.7.
    Shot shot(0.5, effect_rate);
    for (int i = 0; i < 3; ++i)
        sweep(shot, 0.11 * i, 0.09, 2200.0 + 150.0 * i, 3100.0 + 150.0 * i, 1.0 - 0.15 * i, 0.005, 0.05);
    return done("partner_call", std::move(shot), 0.45);
}

// A rabbit bolting: hind feet drumming the ground, grass thrown up.
ho::ClipPtr rabbit_bolt() {
    Shot shot(0.6, effect_rate);
    Noise noise(0x4A881u);
    // The gaps of 0.12, 0.10 and 0.12 are slightly uneven, so the beats do not sound mechanical.
    for (double at : {0.0, 0.12, 0.22, 0.34}) {
        sweep(shot, at, 0.12, 90.0, 55.0, 1.0, 0.002, 0.03);
        noise_burst(shot, at, 0.1, Biquad::band_pass(2500.0, 0.8, effect_rate), 0.5, 0.003, 0.02, noise);
    }
    return done("rabbit_bolt", std::move(shot), 0.45);
}

// ---- the stings and the countdown ----------------------------------------------------------------

// Plucked notes at given beats of a tempo, as a short tune.
ho::ClipPtr sting(const char* name, std::initializer_list<std::pair<double, int>> notes, double seconds, double peak) {
    // The notes go into a stereo buffer one second longer than the clip, and just the first part
    // is copied out, so a tail that rings on is cut at the clip's end. In each pair the first
    // number is in seconds and the second is a MIDI key.
    Loop loop(frames_for(seconds + 1.0, effect_rate), true);
    const Pan centre(0.0);
    for (const auto& [at, key] : notes) pluck_note(loop, frames_for(at, effect_rate), 0.35, midi_frequency(key), 0.3, centre, effect_rate);
    std::vector<double> mono(frames_for(seconds, effect_rate));
    // With every note panned to the centre, the left side alone holds the whole tune.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = loop.left[i];
    return ho::AudioClip::create(name, 1, effect_rate, finish(std::move(mono), peak, 0.3, effect_rate));
}

ho::ClipPtr countdown_tick() {
    Shot shot(0.08, effect_rate);
    Noise noise(0x71C4u);
    // An almost steady pitch with a very short decay, so ticks stay separate however they are
    // spaced.
    sweep(shot, 0.0, 0.06, 1250.0, 1200.0, 1.0, 0.0005, 0.015);
    noise_burst(shot, 0.0, 0.02, Biquad::band_pass(3500.0, 2.0, effect_rate), 0.4, 0.0003, 0.003, noise);
    return done("countdown_tick", std::move(shot), 0.45);
}

// ---- the ambience ------------------------------------------------------------------------------

// Makes `seconds` of sound a loop: what runs past the end is faded into the start, so the seam
// never shows.
std::vector<float> seamless(std::vector<double> samples, double seconds, double overlap_seconds, double peak, int rate) {
    // The input must hold the loop and the overlap after it: the wind brings 336,000 samples and
    // 48,000 more.
    const std::size_t length = frames_for(seconds, rate), overlap = frames_for(overlap_seconds, rate);
    std::vector<double> out(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(length));
    for (std::size_t i = 0; i < overlap; ++i) {
        const double k = static_cast<double>(i) / overlap;
        // At i = 0 the output is exactly samples[length], the sample that follows the loop's last
        // one, so the jump back is continuous. The squares of the sine and cosine weights add up
        // to 1, which keeps the loudness of noise even through the fade.
        out[i] = out[i] * std::sin(k * pi / 2.0) + samples[length + i] * std::cos(k * pi / 2.0);
    }
    return finish(std::move(out), peak, 0.0, rate);
}

// Wind through the canopy: low roaring noise whose gusts rise and fall.
ho::ClipPtr wind() {
    const double seconds = 14.0, overlap = 2.0;
    std::vector<double> s(frames_for(seconds + overlap, ambience_rate));
    Noise noise(0x3141Du);
    Biquad low = Biquad::low_pass(450.0, 0.7, ambience_rate), leaves = Biquad::band_pass(1800.0, 0.6, ambience_rate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / ambience_rate;
        // Stays between 0.1 and 1.0, so the wind never stops altogether.
        const double gust = 0.55 + 0.25 * std::sin(two_pi * t / 7.0) + 0.2 * std::sin(two_pi * t / 3.1 + 1.3);
        const double n = noise.next();
        // The leaves are scaled by the gust twice, so they fade faster than the roar: at a gust of
        // 0.5 the roar has half its full weight and the leaves a quarter of theirs.
        s[i] = gust * (low(n) + 0.25 * gust * leaves(n));
    }
    return ho::AudioClip::create("ambience_wind", 1, ambience_rate, seamless(std::move(s), seconds, overlap, 0.3, ambience_rate));
}

// Running water: a band of noise with bubbles all through it. Two loops of unrelated lengths play
// together, so their sum never comes round again.
ho::ClipPtr river(const char* name, double seconds, std::uint32_t seed, double centre) {
    const double overlap = 1.0;
    std::vector<double> s(frames_for(seconds + overlap, ambience_rate));
    Noise noise(seed);
    Biquad flow = Biquad::band_pass(centre, 0.5, ambience_rate), hush = Biquad::low_pass(2500.0, 0.7, ambience_rate);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = hush(flow(noise.next()));
    // The gurgles: little rising notes here and there.
    double at = 0.0;
    // Bubbles go on into the overlap as well, so the part faded into the start has them too.
    while (at < seconds + overlap - 0.2) {
        const double hz = noise.between(350.0, 900.0), level = noise.between(0.1, 0.3);
        double phase = 0.0;
        for (std::size_t i = 0; i < frames_for(0.08, ambience_rate); ++i) {
            const double t = static_cast<double>(i) / ambience_rate;
            // The pitch climbs by a factor of 1 + 6t, so a bubble that starts at 500 Hz ends its
            // 0.08 seconds near 740.
            phase += two_pi * hz * (1.0 + 6.0 * t) / ambience_rate;
            const std::size_t f = frames_for(at, ambience_rate) + i;
            if (f < s.size()) s[f] += level * std::sin(phase) * std::exp(-t / 0.02) * smooth_step(t / 0.003);
        }
        // A step may be shorter than the 0.08 seconds of a bubble, so neighbours can overlap and
        // add up.
        at += noise.between(0.03, 0.25);
    }
    return ho::AudioClip::create(name, 1, ambience_rate, seamless(std::move(s), seconds, overlap, 0.35, ambience_rate));
}

// One songbird's phrase; each call has its own shape.
ho::ClipPtr bird(int which, const char* name) {
    Shot shot(1.6, effect_rate);
    Noise noise(0xB12Du + static_cast<unsigned>(which) * 977u);
    // which counts from 0 here, although the clip names count from 1, so bird_1 has the lowest
    // base, 2600 Hz.
    const double base = 2600.0 + 600.0 * which;
    double at = 0.0;
    // The remainder is taken before the doubling, so which = 0, 1, 2 and 3 give 3, 5, 7 and 3
    // notes.
    const int notes = 3 + which % 3 * 2;
    // No note starts at 1.3 seconds or later, and the longest is 0.12, so the phrase ends well
    // inside the 1.6-second clip.
    for (int n = 0; n < notes && at < 1.3; ++n) {
        const double length = noise.between(0.05, 0.12);
        const double from = base * noise.between(0.85, 1.2), to = from * noise.between(0.7, 1.5);
        // Odd birds get a vibrato of 2 percent; for even ones the depth is 0 and sweep() leaves it
        // out.
        sweep(shot, at, length, from, to, noise.between(0.6, 1.0), 0.006, 0.08, 30.0 + 10.0 * which, 0.02 * (which % 2));
        at += length + noise.between(0.02, which == 3 ? 0.2 : 0.07);
    }
    return done(name, std::move(shot), 0.3);
}

// ---- the list ----------------------------------------------------------------------------------

using Make = std::function<ho::ClipPtr()>;

// The map is filled on the first call and kept, while the clips themselves are made only when
// asked for. std::less<> lets find() take a string_view without building a string.
const std::map<std::string, Make, std::less<>>& makers() {
    static const std::map<std::string, Make, std::less<>> all = [] {
        std::map<std::string, Make, std::less<>> m;
        m["footstep_grass"] = footstep_grass;
        m["footstep_wood"] = footstep_wood;
        m["footstep_water"] = footstep_water;
        m["climb_bark"] = climb_bark;
        m["land"] = land;
        m["bite_hit"] = bite_hit;
        m["pickup"] = pickup;
        m["drop"] = drop;
        m["store"] = store;
        m["passage"] = passage;
        m["partner_call"] = partner_call;
        m["rabbit_bolt"] = rabbit_bolt;
        m["countdown_tick"] = countdown_tick;
        using V = ho::ClipPtr (*)(Utterance, const char*);
        const std::pair<const char*, V> voices[] = {{"snake", snake}, {"scorpion", scorpion}, {"mouse", mouse}, {"cat", cat}};
        for (const auto& [kind, voice] : voices) {
            // Four kinds and three suffixes give twelve clips. The names must match what
            // CreatureSounds builds from kind_of() and the same suffixes, or the sound is not
            // found.
            for (const auto& [suffix, what] : {std::pair{"_cry", Utterance::cry}, std::pair{"_alert", Utterance::alert},
                                               std::pair{"_death", Utterance::death}}) {
                std::string name = std::string(kind) + suffix;
                // Everything is captured by copy, because the maker runs long after these loop
                // variables are gone.
                m[name] = [voice, what, name] { return voice(what, name.c_str()); };
            }
        }
        m["sting_start"] = [] { return sting("sting_start", {{0.0, 72}, {0.12, 76}, {0.24, 79}, {0.36, 84}}, 1.4, 0.45); };
        m["sting_cleared"] = [] {
            // The last three notes share the time 0.5, so the rising run ends in a chord.
            return sting("sting_cleared", {{0.0, 72}, {0.1, 76}, {0.2, 79}, {0.3, 84}, {0.5, 88}, {0.5, 84}, {0.5, 79}}, 2.0, 0.55);
        };
        m["sting_failed"] = [] { return sting("sting_failed", {{0.0, 67}, {0.3, 63}, {0.6, 60}, {0.9, 55}}, 2.0, 0.45); };
        m["ambience_wind"] = wind;
        // The lengths are chosen against each other: 7.3 and 5.1 seconds start together again only
        // after 372.3 seconds. Equal or simply related lengths would make the repeat easy to hear.
        m["river"] = [] { return river("river", 7.3, 0x41E4u, 700.0); };
        m["river_flow"] = [] { return river("river_flow", 5.1, 0xF10Eu, 1100.0); };
        for (int i = 0; i < bird_call_count; ++i) {
            std::string name = "bird_" + std::to_string(i + 1);
            m[name] = [i, name] { return bird(i, name.c_str()); };
        }
        // Added last by assignment, so a music clip that shared a name with an effect would
        // replace it.
        for (const std::string& name : music_clip_names()) m[name] = [name] { return make_music_clip(name); };
        return m;
    }();
    return all;
}

}  // namespace

const std::vector<std::string>& game_clip_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        // The names come out in the map's sorted order, not in the order they were added above.
        for (const auto& [name, make] : makers()) out.push_back(name);
        return out;
    }();
    return names;
}

// Makes a new clip on every call and keeps none, so a caller that wants to reuse one must hold on
// to it. An unknown name gives null.
ho::ClipPtr make_game_clip(std::string_view name) {
    auto it = makers().find(name);
    return it == makers().end() ? nullptr : it->second();
}

}  // namespace game
