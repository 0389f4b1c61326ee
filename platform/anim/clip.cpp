/*
 * Stores keyframes sorted by time and samples them at a given moment. Building goes through
 * Clip::track() and the chained Track setters, which insert each key in its place. Sampling relies
 * on that order: a channel finds the two keys around the time and interpolates between them.
 * Callers map their running time into the clip with wrapped_clip_time() first, since the samplers
 * only hold the end keys and know nothing of wrapping.
 */
#include "platform/anim/clip.h"

#include <algorithm>
#include <cmath>

namespace ho {

const char* to_string(WrapMode mode) {
    switch (mode) {
        case WrapMode::once: return "once";
        case WrapMode::loop: return "loop";
        case WrapMode::ping_pong: return "ping-pong";
        case WrapMode::clamp_forever: return "clamp-forever";
    }
    return "loop";
}

// With a length of 2, an elapsed time of 5 gives 1 when looping, and 3 gives 1 on the way back in
// ping-pong. A negative time loops from the end, so -0.5 gives 1.5, while ping-pong mirrors it.
// The first test is negated so that a NaN length also yields 0.
float wrapped_clip_time(WrapMode mode, float elapsed, float length) {
    if (!(length > 0.0f)) return 0.0f;
    if (!std::isfinite(elapsed)) return length;
    switch (mode) {
        case WrapMode::once:
        case WrapMode::clamp_forever: return std::clamp(elapsed, 0.0f, length);
        case WrapMode::loop: {
            float t = std::fmod(elapsed, length);
            return t < 0.0f ? t + length : t;
        }
        case WrapMode::ping_pong: {
            float t = std::fmod(std::fabs(elapsed), 2.0f * length);
            return t <= length ? t : 2.0f * length - t;
        }
    }
    return 0.0f;
}

namespace {

template <typename V>
void insert_key(std::vector<Key<V>>& keys, float time, const V& value) {
    // Keys with equal times keep the order they were added in, which allows a sudden jump: between
    // other keys, sampling exactly at that time uses the last one added.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key<V>& k) { return t < k.time; });
    keys.insert(it, Key<V>{time, value});
}

// The keys on either side of `time` and how far between them it lies.
template <typename V>
const Key<V>* bracket(const std::vector<Key<V>>& keys, float time, const Key<V>*& next, float& t) {
    if (keys.empty()) return nullptr;
    next = nullptr;
    t = 0.0f;
    if (time <= keys.front().time) return &keys.front();
    if (time >= keys.back().time) return &keys.back();
    // The time now lies strictly between the first and last keys, so the key found has one before
    // it. Keys at 1 and 3 sampled at 1.5 give t = 0.25.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float v, const Key<V>& k) { return v < k.time; });
    const Key<V>* b = &*it;
    const Key<V>* a = b - 1;
    const float span = b->time - a->time;
    t = span > 0.0f ? (time - a->time) / span : 1.0f;
    next = b;
    return a;
}

std::optional<vec3> sample_vec(const std::vector<Key<vec3>>& keys, float time) {
    const Key<vec3>* next = nullptr;
    float t = 0.0f;
    const Key<vec3>* a = bracket(keys, time, next, t);
    if (!a) return std::nullopt;
    if (!next) return a->value;
    return a->value + (next->value - a->value) * t;
}

}  // namespace

Track& Track::position(float time, const vec3& value) {
    insert_key(positions, time, value);
    return *this;
}

Track& Track::rotation(float time, const quat& value) {
    // Normalised on the way in because slerp expects unit quaternions.
    insert_key(rotations, time, glm::normalize(value));
    return *this;
}

Track& Track::scale(float time, const vec3& value) {
    insert_key(scales, time, value);
    return *this;
}

std::optional<vec3> Track::sample_position(float time) const { return sample_vec(positions, time); }
std::optional<vec3> Track::sample_scale(float time) const { return sample_vec(scales, time); }

std::optional<quat> Track::sample_rotation(float time) const {
    const Key<quat>* next = nullptr;
    float t = 0.0f;
    const Key<quat>* a = bracket(rotations, time, next, t);
    if (!a) return std::nullopt;
    if (!next) return a->value;
    return slerp_clamped(a->value, next->value, t);
}

// Reads only the last key of each channel, which is the latest because they are sorted. The result
// is never below 0.
float Track::last_key_time() const {
    float last = 0.0f;
    if (!positions.empty()) last = std::max(last, positions.back().time);
    if (!rotations.empty()) last = std::max(last, rotations.back().time);
    if (!scales.empty()) last = std::max(last, scales.back().time);
    return last;
}

Track& Clip::track(std::string_view part, bool relative) {
    // The kind is part of the match, so one part can have both an absolute and a relative track.
    // Adding a track may move the others in memory, so don't hold a returned reference across
    // another call.
    for (auto& t : tracks)
        if (t.part == part && t.relative == relative) return t;
    Track& t = tracks.emplace_back();
    t.part = std::string(part);
    t.relative = relative;
    return t;
}

float Clip::length() const {
    if (length_override > 0.0f) return length_override;
    float last = 0.0f;
    for (const auto& t : tracks) last = std::max(last, t.last_key_time());
    return last;
}

}  // namespace ho
