#include "platform/audio/synth.h"

#include "platform/core/helper_thread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <string>

namespace ho {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2.0 * pi;

// xorshift32: the <random> distributions may differ between standard libraries, this does not.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    // Uniform in [-1, 1).
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }
    double between(double lo, double hi) { return lo + (next() * 0.5 + 0.5) * (hi - lo); }

private:
    std::uint32_t state_;
};

// Two-pole filter (the usual cookbook forms); noise through it gives the crunch its colour.
class Biquad {
public:
    static Biquad band_pass(double centre, double q, double rate) {
        double w = two_pi * centre / rate, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        return Biquad(alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha) / a0);
    }
    static Biquad high_pass(double corner, double q, double rate) {
        double w = two_pi * corner / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
        return Biquad((1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
    }
    double operator()(double x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    Biquad(double b0, double b1, double b2, double a1, double a2) : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}
    double b0_, b1_, b2_, a1_, a2_;
    double z1_ = 0.0, z2_ = 0.0;
};

// A sine by rotating a unit vector: two multiplies a sample, so a 20-second loop is quick to make.
class Sine {
public:
    Sine(double frequency, double rate) : c_(std::cos(two_pi * frequency / rate)), s_(std::sin(two_pi * frequency / rate)) {}
    double operator()() {
        double out = y_;
        double x = x_ * c_ - y_ * s_;
        y_ = x_ * s_ + y_ * c_;
        x_ = x;
        return out;
    }

private:
    double c_, s_;
    double x_ = 1.0, y_ = 0.0;
};

// 0 → 1 with no corner at either end: an edge that does not click.
double smooth_step(double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}

double midi_frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Equal-power placement, -1 left … 1 right.
struct Pan {
    explicit Pan(double pan) : left(std::cos((pan + 1.0) * pi / 4.0)), right(std::sin((pan + 1.0) * pi / 4.0)) {}
    double left, right;
};

// A buffer that wraps: what rings past the end sounds again at the start, so a loop has no seam.
// Floats, not doubles: the music's loop is half a minute of stereo, made while the level loads, and
// its peak memory counts there; a float's 24 bits are far below what is heard.
struct Loop {
    std::vector<float> left, right;
    explicit Loop(std::size_t frames, bool stereo = false) : left(frames), right(stereo ? frames : 0) {}
    std::size_t frames() const { return left.size(); }
    void add(std::size_t frame, double value) { left[frame % left.size()] += static_cast<float>(value); }
    void add(std::size_t frame, double value, const Pan& pan) { add_within(frame % left.size(), value, pan); }
    // For long runs: `frame` already lies inside the loop (see next()).
    void add_within(std::size_t frame, double value, const Pan& pan) {
        left[frame] += static_cast<float>(value * pan.left);
        right[frame] += static_cast<float>(value * pan.right);
    }
    std::size_t next(std::size_t frame) const { return frame + 1 == left.size() ? 0 : frame + 1; }
};

// exp(-t / seconds) sample by sample, by one multiply each.
class Decay {
public:
    Decay(double seconds, int rate) : factor_(std::exp(-1.0 / (seconds * rate))) {}
    double operator()() {
        double out = value_;
        value_ *= factor_;
        return out;
    }

private:
    double factor_;
    double value_ = 1.0;
};

template <typename Sample>
double peak_of(const std::vector<Sample>& samples) {
    double peak = 0.0;
    for (Sample s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

// Scales to `peak` and fades the last `fade_seconds` so a one-shot ends on silence.
std::vector<float> finish(std::vector<double> samples, double peak, double fade_seconds, int rate) {
    double found = peak_of(samples);
    double gain = found > 0.0 ? peak / found : 0.0;
    std::size_t fade = std::min(samples.size(), static_cast<std::size_t>(fade_seconds * rate));
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double edge = 1.0;
        std::size_t from_end = samples.size() - 1 - i;
        if (fade > 0 && from_end < fade) edge = smooth_step(static_cast<double>(from_end) / fade);
        out[i] = static_cast<float>(samples[i] * gain * edge);
    }
    return out;
}

std::vector<float> finish_loop(const Loop& loop, double peak) {
    double found = std::max(peak_of(loop.left), peak_of(loop.right));
    double gain = found > 0.0 ? peak / found : 0.0;
    bool stereo = !loop.right.empty();
    std::vector<float> out;
    out.reserve(loop.frames() * (stereo ? 2 : 1));
    for (std::size_t i = 0; i < loop.frames(); ++i) {
        out.push_back(static_cast<float>(loop.left[i] * gain));
        if (stereo) out.push_back(static_cast<float>(loop.right[i] * gain));
    }
    return out;
}

std::size_t frames_for(double seconds, int rate) { return static_cast<std::size_t>(std::lround(seconds * rate)); }

// ---- effects ---------------------------------------------------------------------------------

std::vector<float> make_click(int rate) {
    const double period = 1.0 / rate;
    std::vector<double> s(frames_for(0.045, rate));
    Noise noise(0xC11C4u);
    Biquad air = Biquad::high_pass(2500.0, 0.7, rate);
    Sine high(1700.0, rate), low(850.0, rate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) * period;
        double tone = 0.6 * high() * std::exp(-t / 0.006) + 0.35 * low() * std::exp(-t / 0.010);
        double tick = air(noise.next()) * std::exp(-t / 0.0015);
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
    std::size_t length = frames_for(decay * 6.0, rate);
    for (std::size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) * period;
        double pop = noise.next() > 0.94 ? noise.next() * 2.5 : 0.0;
        double v = colour(noise.next() + pop) * std::exp(-t / decay) * smooth_step(t / 0.0008);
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
        bubbles[1][2] = bubbles[0][2] * 1.3;
        for (const auto& bubble : bubbles) {
            std::size_t from = frames_for(lap + bubble[0], rate);
            double phase = 0.0;
            for (std::size_t i = 0; i < frames_for(0.2, rate); ++i) {
                double t = static_cast<double>(i) * period;
                phase += two_pi * bubble[2] * (1.0 + 8.0 * std::min(t, 0.08)) / rate;
                loop.add(from + i, bubble[1] * std::sin(phase) * std::exp(-t / 0.03) * smooth_step(t / 0.002));
            }
        }
    }
    return finish_loop(loop, 0.45);
}

// ---- music -----------------------------------------------------------------------------------

struct Note {
    double beat;
    double beats;
    int key;  // MIDI note number
};

constexpr double tempo = 84.0;  // beats a minute
constexpr int bars = 8;
constexpr int beats_per_bar = 4;

// I vi IV V, then I iii IV V leading back to the start.
struct Chord {
    int root;  // bass note
    int tones[3];
};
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

// A soft, slowly swelling chord tone: two slightly detuned sines for width, a touch of octave.
void pad_note(Loop& loop, std::size_t start, double hold, double frequency, double level, const Pan& pan, int rate) {
    const double period = 1.0 / rate;
    const double attack = 0.45, release = 0.8;
    Sine a(frequency, rate), b(frequency * 1.0012, rate), octave(frequency * 2.0, rate);
    std::size_t length = frames_for(hold + release, rate);
    std::size_t frame = start % loop.frames();
    for (std::size_t i = 0; i < length; ++i, frame = loop.next(frame)) {
        double t = static_cast<double>(i) * period;
        double env = smooth_step(t / attack) * (t < hold ? 1.0 : 1.0 - smooth_step((t - hold) / release));
        loop.add_within(frame, level * env * (0.5 * a() + 0.4 * b() + 0.1 * octave()), pan);
    }
}

// A plucked, bell-like tone; the upper partials fade first, which keeps it mellow.
void pluck_note(Loop& loop, std::size_t start, double hold, double frequency, double level, const Pan& pan, int rate) {
    const double period = 1.0 / rate;
    const double ring = 0.8;
    Sine f1(frequency, rate), f2(frequency * 2.0, rate), f3(frequency * 3.0, rate);
    Decay d1(0.55, rate), d2(0.18, rate), d3(0.08, rate), damp(0.15, rate);
    std::size_t length = frames_for(hold + ring, rate);
    std::size_t frame = start % loop.frames();
    for (std::size_t i = 0; i < length; ++i, frame = loop.next(frame)) {
        double t = static_cast<double>(i) * period;
        double body = f1() * d1() + 0.25 * f2() * d2() + 0.08 * f3() * d3();
        // Let go at the end of the note: it rings on briefly, then fades out for good.
        double after = t < hold ? 1.0 : damp();
        double tail = 1.0 - smooth_step((t - hold - ring + 0.05) / 0.05);
        loop.add_within(frame, level * smooth_step(t / 0.006) * body * after * tail, pan);
    }
}

void bass_note(Loop& loop, std::size_t start, double hold, double frequency, double level, int rate) {
    const double period = 1.0 / rate;
    const double release = 0.12;
    const Pan centre(0.0);
    Sine f1(frequency, rate), f2(frequency * 2.0, rate), f3(frequency * 3.0, rate);
    Decay decay(0.9, rate);
    std::size_t length = frames_for(hold + release, rate);
    std::size_t frame = start % loop.frames();
    for (std::size_t i = 0; i < length; ++i, frame = loop.next(frame)) {
        double t = static_cast<double>(i) * period;
        double env = smooth_step(t / 0.008) * decay() * (t < hold ? 1.0 : 1.0 - smooth_step((t - hold) / release));
        loop.add_within(frame, level * env * (f1() + 0.25 * f2() + 0.08 * f3()), centre);
    }
}

std::vector<float> make_music(int rate) {
    const double beat_seconds = 60.0 / tempo;
    const double frames_per_beat = beat_seconds * rate;
    Loop loop(static_cast<std::size_t>(std::lround(bars * beats_per_bar * frames_per_beat)), true);
    auto at = [&](double beat) { return static_cast<std::size_t>(std::lround(beat * frames_per_beat)); };

    const Pan spread[3] = {Pan(-0.5), Pan(0.1), Pan(0.5)};
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = progression[bar];
        double first = bar * beats_per_bar;
        for (int n = 0; n < 3; ++n)
            pad_note(loop, at(first), beats_per_bar * beat_seconds, midi_frequency(chord.tones[n]), 0.07, spread[n], rate);
        bass_note(loop, at(first), 2.0 * beat_seconds, midi_frequency(chord.root), 0.2, rate);
        bass_note(loop, at(first + 2.0), 1.5 * beat_seconds, midi_frequency(chord.root + 7), 0.16, rate);
    }

    // The tune, and two soft echoes of it three quarters of a beat apart, one to each side.
    Loop melody(loop.frames(), true);
    const Pan lead(0.15), first_echo(-0.6), second_echo(0.6);
    for (const Note& note : tune)
        pluck_note(melody, at(note.beat), note.beats * beat_seconds, midi_frequency(note.key), 0.22, lead, rate);
    std::size_t echo = at(0.75);
    std::size_t once = echo % loop.frames(), twice = (2 * echo) % loop.frames();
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
        channels = 2;
    } else {
        return nullptr;
    }
    return AudioClip::create(std::string(name), channels, sample_rate, std::move(samples));
}

const std::vector<ClipPtr>& synthesized_clips() {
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

// Each clip is made once, on whichever thread asks first (or on the thread started ahead); others
// that ask meanwhile wait for it.
class ClipCache {
public:
    ClipPtr get(std::string_view name) {
        if (std::find(synthesized_clip_names.begin(), synthesized_clip_names.end(), name) == synthesized_clip_names.end())
            return nullptr;
        std::promise<ClipPtr> promise;
        std::shared_future<ClipPtr> made;
        bool mine = false;
        {
            std::lock_guard lock(mutex_);
            if (auto it = made_.find(name); it != made_.end()) {
                made = it->second;
            } else {
                made = promise.get_future().share();
                made_.emplace(std::string(name), made);
                mine = true;
            }
        }
        if (mine) promise.set_value(synthesize_clip(name));
        return made.get();
    }

    ~ClipCache() {
        if (ahead_.joinable()) ahead_.join();
    }

    // Without a helper thread nothing is made ahead: each clip is made when it is first asked for.
    void make_ahead() {
        std::call_once(ahead_started_, [this] {
            auto thread = try_start_thread("making the sounds", [this] {
                for (std::string_view name : synthesized_clip_names) get(name);
            });
            if (thread) ahead_ = std::move(*thread);
        });
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_future<ClipPtr>, std::less<>> made_;
    std::once_flag ahead_started_;
    // Joined when the process ends.
    std::thread ahead_;
};

ClipCache& clip_cache() {
    static ClipCache cache;
    return cache;
}

}  // namespace

ClipPtr synthesized_clip(std::string_view name) { return clip_cache().get(name); }

void synthesize_clips_ahead() { clip_cache().make_ahead(); }

}  // namespace ho
