/*
 * Plays, fades and blends clips onto the parts of an object. The control methods only change each
 * clip's state; nothing moves until update() steps the weights and times and calls pose(). That
 * samples the playing clips into contributions, binds each track's part by name, sorts the
 * contributions by part and layer, and blends position, rotation and scale separately. The rest
 * pose taken when a part is first bound is the base for relative tracks, the filler for unclaimed
 * weight and the value a part returns to.
 */
#include "platform/anim/clip_player.h"

#include "platform/core/log.h"
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>

namespace ho {

// A child is tested before its own descendants, and its whole subtree before the next sibling.
// With duplicate names, a match deep below the first child therefore wins over a direct child
// further on.
Object* find_part(Object& root, std::string_view name) {
    for (Object* child : root.children()) {
        if (child->name() == name) return child;
        if (Object* below = find_part(*child, name)) return below;
    }
    return nullptr;
}

// The rest poses must survive the copy: an object copied in the middle of an animation would
// otherwise take its current pose for its rest pose. The write flags are cleared because the copy
// has not posed anything yet.
ClipPlayer::Parts::Parts(const Parts& other) : list(other.list) {
    for (auto& p : list) {
        p.object.reset();
        p.wrote_position = p.wrote_rotation = p.wrote_scale = false;
    }
}

ClipPlayer::Parts& ClipPlayer::Parts::operator=(const Parts& other) {
    if (this != &other) *this = Parts(other);
    return *this;
}

void ClipPlayer::add_clip(Clip clip) { add_clip(std::make_shared<const Clip>(std::move(clip))); }

void ClipPlayer::add_clip(std::shared_ptr<const Clip> clip) {
    if (!clip) return;
    // The state is reset in place, so a replaced clip stops and its speed returns to 1. A new clip
    // may make the vector reallocate, so a State pointer must not be kept across this call.
    if (State* existing = find(clip->name)) {
        *existing = State{};
        existing->clip = std::move(clip);
        return;
    }
    State s;
    s.clip = std::move(clip);
    states_.push_back(std::move(s));
}

const Clip* ClipPlayer::clip(std::string_view name) const {
    const State* s = find(name);
    return s ? s->clip.get() : nullptr;
}

std::vector<std::string> ClipPlayer::clip_names() const {
    std::vector<std::string> out;
    for (const auto& s : states_) out.push_back(s.clip->name);
    return out;
}

ClipPlayer::State* ClipPlayer::find(std::string_view name) {
    for (auto& s : states_)
        if (s.clip->name == name) return &s;
    return nullptr;
}

const ClipPlayer::State* ClipPlayer::find(std::string_view name) const {
    for (const auto& s : states_)
        if (s.clip->name == name) return &s;
    return nullptr;
}

ClipPlayer::State* ClipPlayer::require(std::string_view name) {
    State* s = find(name);
    if (!s) log_error("no animation clip named '{}'", name);
    return s;
}

void ClipPlayer::stop_others(const State& keep, StopMode mode, float seconds) {
    for (auto& s : states_) {
        if (&s == &keep || !s.playing) continue;
        if (mode == StopMode::same_layer && s.clip->layer != keep.clip->layer) continue;
        // A fading clip keeps playing, and update() ends it once its weight reaches 0. With 0.25
        // seconds the rate is 4 per second, so a clip at weight 0.5 is gone after 0.125 seconds.
        if (seconds > 0.0f) {
            s.target = 0.0f;
            s.fade_rate = 1.0f / seconds;
        } else {
            s.playing = false;
            s.weight = s.target = 0.0f;
            s.time = 0.0f;
        }
    }
}

bool ClipPlayer::play(std::string_view name, StopMode mode) {
    State* s = require(name);
    if (!s) return false;
    // Rewinding applies only to a stopped clip, so a start position given with set_time() has to
    // be set after this call, not before.
    if (!s->playing) s->time = 0.0f;
    s->playing = true;
    s->weight = s->target = 1.0f;
    s->fade_rate = 0.0f;
    stop_others(*s, mode, 0.0f);
    return true;
}

bool ClipPlayer::cross_fade(std::string_view name, float seconds, StopMode mode) {
    // Negated so that zero, negative and NaN durations all switch at once, and the division below
    // never sees them.
    if (!(seconds > 0.0f)) return play(name, mode);
    State* s = require(name);
    if (!s) return false;
    // A clip that is still fading out is picked up at its present weight and time, so reversing a
    // fade causes no jump. In a fade from one full clip to a stopped one, the two weights add up
    // to 1: after 0.1 of 0.25 seconds they are 0.6 and 0.4.
    if (!s->playing) {
        s->time = 0.0f;
        s->weight = 0.0f;
    }
    s->playing = true;
    s->target = 1.0f;
    s->fade_rate = 1.0f / seconds;
    stop_others(*s, mode, seconds);
    return true;
}

void ClipPlayer::stop(std::string_view name) {
    if (State* s = find(name)) {
        s->playing = false;
        s->weight = s->target = 0.0f;
        s->time = 0.0f;
    }
}

void ClipPlayer::stop_all() {
    for (auto& s : states_) {
        s.playing = false;
        s.weight = s.target = 0.0f;
        s.time = 0.0f;
    }
}

bool ClipPlayer::is_playing(std::string_view name) const {
    const State* s = find(name);
    return s && s->playing;
}

float ClipPlayer::weight(std::string_view name) const {
    const State* s = find(name);
    return s ? s->weight : 0.0f;
}

float ClipPlayer::time(std::string_view name) const {
    const State* s = find(name);
    return s ? s->time : 0.0f;
}

float ClipPlayer::length(std::string_view name) const {
    const State* s = find(name);
    return s ? s->clip->length() : 0.0f;
}

float ClipPlayer::normalized_time(std::string_view name) const {
    const State* s = find(name);
    if (!s) return 0.0f;
    const float len = s->clip->length();
    return len > 0.0f ? s->time / len : 0.0f;
}

void ClipPlayer::set_time(std::string_view name, float seconds) {
    if (State* s = require(name)) s->time = seconds;
}

void ClipPlayer::set_speed(std::string_view name, float speed) {
    if (State* s = require(name)) s->speed = speed;
}

float ClipPlayer::speed(std::string_view name) const {
    const State* s = find(name);
    return s ? s->speed : 0.0f;
}

void ClipPlayer::update(float delta, Object& root) {
    for (auto& s : states_) {
        if (!s.playing) continue;
        // The min and max stop the weight exactly at its target, however large the frame step is.
        if (s.fade_rate > 0.0f) {
            const float step = s.fade_rate * delta;
            s.weight = s.weight < s.target ? std::min(s.target, s.weight + step) : std::max(s.target, s.weight - step);
        } else {
            s.weight = s.target;
        }
        // Both are tested because a clip that has just begun to fade in may still have weight 0,
        // for instance when delta is 0. Ending the clip before pose() lets its parts return to
        // rest in this same frame.
        if (s.weight <= 0.0f && s.target <= 0.0f) {
            s.playing = false;
            s.time = 0.0f;
            continue;
        }
        // Time runs on unwrapped, and pose() wraps it when sampling. Only a clip played once is
        // clamped, so that the end test below meets its exact limits.
        s.time += delta * s.speed;
        if (s.clip->wrap == WrapMode::once) s.time = std::clamp(s.time, 0.0f, s.clip->length());
    }
    pose(root);
    // A clip played once has shown its last frame; it ends here.
    for (auto& s : states_) {
        if (!s.playing || s.clip->wrap != WrapMode::once) continue;
        const float len = s.clip->length();
        // A clip played backwards ends at 0 instead, so it needs set_time() after play() to have
        // anything to show. The parts keep the last frame until the next update finds no clip
        // posing them.
        if ((s.speed >= 0.0f && s.time >= len) || (s.speed < 0.0f && s.time <= 0.0f)) {
            s.playing = false;
            s.weight = s.target = 0.0f;
            s.time = 0.0f;
        }
    }
}

// Parts are added on first use and never removed, so an index stays valid while a reference may
// not once the list grows. Clips naming the same part share one entry.
int ClipPlayer::part_index(std::string_view name) {
    auto& list = parts_.list;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
    Part p;
    p.name = std::string(name);
    list.push_back(std::move(p));
    return static_cast<int>(list.size() - 1);
}

Object* ClipPlayer::bind(Part& part, Object& root) {
    Object* o = part.object.get();
    // A part moved out from under this object (or a copy's stale target) is looked up again.
    if (o && o != &root && !o->is_descendant_of(root)) o = nullptr;
    if (!o) {
        // While the part is missing, the search is repeated each time a playing clip needs it, so
        // a part that is attached later is picked up; only the warning is limited to one.
        o = part.name.empty() ? &root : find_part(root, part.name);
        part.object.reset(o);
        if (!o) {
            if (!part.warned_missing) {
                log_warning("'{}' has no part named '{}' to animate", root.path(), part.name);
                part.warned_missing = true;
            }
            return nullptr;
        }
        // Taken once only, because later the transform may hold an animated pose. If another
        // object is bound under this name, it gets the rest pose of the first.
        if (!part.has_rest) {
            const Transform& t = o->transform();
            part.rest = {t.local_position(), t.local_rotation(), t.local_scale()};
            part.has_rest = true;
        }
    }
    return o;
}

namespace {

// One track's sample, already turned into a local pose. A channel without keys stays empty and
// takes no part in that channel's blend.
struct Contribution {
    int part;
    int layer;
    float weight;
    std::optional<vec3> position;
    std::optional<quat> rotation;
    std::optional<vec3> scale;
};

// A plain weighted sum, which is a proper average because blend_channel() hands out shares that
// add up to 1.
struct VecBlend {
    vec3 sum{0.0f};
    void add(const vec3& v, float w) { sum += v * w; }
    vec3 result() const { return sum; }
};

struct QuatBlend {
    quat value{1.0f, 0.0f, 0.0f, 0.0f};
    float total = 0.0f;
    void add(const quat& q, float w) {
        if (w <= 0.0f) return;
        total += w;
        // Keeps a running average: each rotation pulls the result by its share of the weight so
        // far. Weights 0.5, 0.25 and 0.25 take the first as it is, then slerp by 1/3 and by 1/4.
        value = total == w ? q : slerp_clamped(value, q, w / total);
    }
    quat result() const { return value; }
};

// Highest layer first; each layer takes its share of what the layers above left.
template <typename Blend, typename V, typename Get>
bool blend_channel(const Contribution* begin, const Contribution* end, Get get, const V& rest, V& out) {
    // Expects the range sorted from the highest layer down. Say layer 1 has weight 0.25 and layer
    // 0 has two clips at weight 1: layer 1 takes 0.25, and the other two split the remaining 0.75
    // into 0.375 each. A single clip at 0.4 leaves 0.6 to the rest pose.
    Blend blend;
    float remaining = 1.0f;
    bool any = false;
    for (const Contribution* group = begin; group != end && remaining > 1e-6f;) {
        const Contribution* group_end = group;
        float total = 0.0f;
        while (group_end != end && group_end->layer == group->layer) {
            // Only clips with a value for this channel count, so a higher layer that only rotates
            // a part leaves its position to the layers below.
            if (get(*group_end).has_value()) total += group_end->weight;
            ++group_end;
        }
        if (total > 0.0f) {
            any = true;
            const float share = std::min(total, 1.0f) * remaining;
            for (const Contribution* c = group; c != group_end; ++c)
                if (const std::optional<V>& value = get(*c)) blend.add(*value, c->weight / total * share);
            remaining -= share;
        }
        group = group_end;
    }
    if (!any) return false;
    if (remaining > 1e-6f) blend.add(rest, remaining);
    out = blend.result();
    return true;
}

}  // namespace

void ClipPlayer::pose(Object& root) {
    std::vector<Contribution> contributions;
    for (const auto& s : states_) {
        if (!s.playing || s.weight <= 0.0f) continue;
        const Clip& clip = *s.clip;
        const float t = wrapped_clip_time(clip.wrap, s.time, clip.length());
        for (const Track& track : clip.tracks) {
            const int index = part_index(track.part);
            Part& part = parts_.list[index];
            if (!bind(part, root)) continue;
            Contribution c{index, clip.layer, s.weight, track.sample_position(t), track.sample_rotation(t),
                           track.sample_scale(t)};
            // Offsets become full local values before blending, so relative and absolute tracks
            // can be mixed on one part. A rest scale of 2 with a relative 1.5 gives 3.
            if (track.relative) {
                if (c.position) c.position = part.rest.position + *c.position;
                if (c.rotation) c.rotation = part.rest.rotation * *c.rotation;
                if (c.scale) c.scale = part.rest.scale * *c.scale;
            }
            contributions.push_back(std::move(c));
        }
    }
    // Puts each part's contributions side by side, highest layer first, as blend_channel() needs.
    // The sort is stable because blending several rotations depends on their order, which must not
    // change from frame to frame.
    std::stable_sort(contributions.begin(), contributions.end(), [](const Contribution& a, const Contribution& b) {
        return a.part != b.part ? a.part < b.part : a.layer > b.layer;
    });

    // Three flags per part, for position, rotation and scale. It is sized only now because the
    // loop above may have added parts.
    std::vector<char> posed(parts_.list.size() * 3, 0);
    for (std::size_t i = 0; i < contributions.size();) {
        std::size_t j = i;
        while (j < contributions.size() && contributions[j].part == contributions[i].part) ++j;
        Part& part = parts_.list[contributions[i].part];
        Object* o = part.object.get();
        const Contribution* b = contributions.data() + i;
        const Contribution* e = contributions.data() + j;
        if (o) {
            Transform& tr = o->transform();
            vec3 v{0.0f};
            quat q{1.0f, 0.0f, 0.0f, 0.0f};
            if (blend_channel<VecBlend>(b, e, [](const Contribution& c) -> const std::optional<vec3>& { return c.position; }, part.rest.position, v)) {
                // The setter is skipped when nothing changes, but the channel is still flagged as
                // posed: a clip holding a constant value must not let it fall back to rest.
                if (tr.local_position() != v) tr.set_local_position(v);
                posed[contributions[i].part * 3 + 0] = 1;
            }
            if (blend_channel<QuatBlend>(b, e, [](const Contribution& c) -> const std::optional<quat>& { return c.rotation; }, part.rest.rotation, q)) {
                if (tr.local_rotation() != q) tr.set_local_rotation(q);
                posed[contributions[i].part * 3 + 1] = 1;
            }
            if (blend_channel<VecBlend>(b, e, [](const Contribution& c) -> const std::optional<vec3>& { return c.scale; }, part.rest.scale, v)) {
                if (tr.local_scale() != v) tr.set_local_scale(v);
                posed[contributions[i].part * 3 + 2] = 1;
            }
        }
        i = j;
    }

    // Parts that no clip poses any more go back to their rest pose, once.
    for (std::size_t i = 0; i < parts_.list.size(); ++i) {
        Part& part = parts_.list[i];
        Object* o = part.object.get();
        const bool p = posed[i * 3], r = posed[i * 3 + 1], s = posed[i * 3 + 2];
        if (o) {
            Transform& tr = o->transform();
            // Only a channel written last frame and not this one is reset. After that its flag is
            // false, so other code can move the part without being overruled until a clip poses it
            // again.
            if (part.wrote_position && !p) tr.set_local_position(part.rest.position);
            if (part.wrote_rotation && !r) tr.set_local_rotation(part.rest.rotation);
            if (part.wrote_scale && !s) tr.set_local_scale(part.rest.scale);
        }
        part.wrote_position = p;
        part.wrote_rotation = r;
        part.wrote_scale = s;
    }
}

}  // namespace ho
