#pragma once
// The pieces sounds are made from: a noise generator that is the same everywhere, filters, sine
// oscillators, decays, smooth edges, equal-power pans and a wrapping buffer for seamless loops.
// Every clip made from them comes out the same on every run and machine.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ho::synth {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double two_pi = 2.0 * pi;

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
    static Biquad low_pass(double corner, double q, double rate) {
        double w = two_pi * corner / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
        return Biquad((1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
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
inline double smooth_step(double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}

inline double midi_frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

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
inline double peak_of(const std::vector<Sample>& samples) {
    double peak = 0.0;
    for (Sample s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

// Scales to `peak` and fades the last `fade_seconds` so a one-shot ends on silence.
inline std::vector<float> finish(std::vector<double> samples, double peak, double fade_seconds, int rate) {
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

inline std::vector<float> finish_loop(const Loop& loop, double peak) {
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

inline std::size_t frames_for(double seconds, int rate) { return static_cast<std::size_t>(std::lround(seconds * rate)); }


// ---- instruments, each adding one note into a loop ----

// A soft, slowly swelling chord tone: two slightly detuned sines for width, a touch of octave.
inline void pad_note(Loop& loop, std::size_t start, double hold, double frequency, double level, const Pan& pan, int rate) {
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
inline void pluck_note(Loop& loop, std::size_t start, double hold, double frequency, double level, const Pan& pan, int rate) {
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

inline void bass_note(Loop& loop, std::size_t start, double hold, double frequency, double level, int rate) {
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

}  // namespace ho::synth
