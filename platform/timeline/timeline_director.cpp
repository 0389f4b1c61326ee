/*
 * Plays a cut-scene by setting cameras, switched objects and captions from the current time alone,
 * so any moment can be applied without going through those before it. Starting saves the targets'
 * state, update() advances the clock and applies it, and late_update() places the cameras again.
 * Reaching the duration, or Skip(), applies the end and calls finish(), which may restore the
 * targets and then runs the hooks. All of this shares playback_, and the saving has to come before
 * the first apply.
 */
#include "platform/timeline/timeline_director.h"

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

#include <algorithm>

namespace ho {
namespace {

// An aim wins over the authored rotation and is looked up at each call, so the camera follows a
// target that moves. Closer than about a millionth of a unit there is no usable direction, and the
// authored rotation is used.
quat key_rotation(const CameraKey& key) {
    if (Object* aim = key.look_at.get()) {
        vec3 to = aim->transform().position() - key.position;
        if (glm::dot(to, to) > 1e-12f) return look_rotation(to);
    }
    return key.rotation;
}

// Speed through key `j` as a finite difference over time, so unevenly spaced keys do not overshoot
// the way a curve that ignores the timing would.
vec3 key_velocity(const std::vector<CameraKey>& keys, std::size_t j) {
    // The ends use their single neighbour, and inner keys the two around them. For x of 0, 2 and 5
    // at 0, 1 and 4 s the speeds are 2, then 5 / 4 = 1.25, then 3 / 3 = 1. The list must not be
    // empty, or size() - 1 wraps around.
    std::size_t a = j == 0 ? 0 : j - 1;
    std::size_t b = std::min(j + 1, keys.size() - 1);
    float span = keys[b].time - keys[a].time;
    return span > 0.0f ? (keys[b].position - keys[a].position) / span : vec3(0.0f);
}

}  // namespace

// Before the first key and after the last, the path holds that key's pose. Without keys the result
// is a default Pose, which apply_cameras() avoids by skipping such tracks.
Pose evaluate_camera_path(const CameraPathTrack& track, float t) {
    const auto& keys = track.keys;
    Pose pose;
    if (keys.empty()) return pose;
    if (t <= keys.front().time || keys.size() == 1) {
        pose = {keys.front().position, key_rotation(keys.front())};
    } else if (t >= keys.back().time) {
        pose = {keys.back().position, key_rotation(keys.back())};
    } else {
        // Finds the segment holding t; the bound keeps i + 1 a valid key. With keys at 0, 2 and 5
        // s, t = 2 moves on to the second segment with u = 0, and t = 3 gives u = 1/3.
        std::size_t i = 0;
        while (i + 2 < keys.size() && t >= keys[i + 1].time) ++i;
        const CameraKey& k1 = keys[i];
        const CameraKey& k2 = keys[i + 1];
        float span = k2.time - k1.time;
        float u = span > 0.0f ? clamp01((t - k1.time) / span) : 1.0f;
        if (track.smooth) {
            // Cubic Hermite with Catmull-Rom tangents: through every key, no kink at any.
            vec3 m1 = key_velocity(keys, i) * span;
            // The curve runs over u from 0 to 1, so a speed per second is scaled by the segment's
            // length: 1.25 a second over 3 s makes a tangent of 3.75.
            vec3 m2 = key_velocity(keys, i + 1) * span;
            float u2 = u * u, u3 = u2 * u;
            pose.position = (2 * u3 - 3 * u2 + 1) * k1.position + (u3 - 2 * u2 + u) * m1 +
                            (-2 * u3 + 3 * u2) * k2.position + (u3 - u2) * m2;
        } else {
            pose.position = lerp_clamped(k1.position, k2.position, u);
        }
        // Rotation turns evenly between the two keys even on a smooth path; only the position
        // follows the curve.
        pose.rotation = slerp_clamped(key_rotation(k1), key_rotation(k2), u);
    }
    // The track's own aim overrides the keys' rotations. It is measured from the interpolated
    // position, so the camera stays on it between keys too.
    if (Object* aim = track.look_at.get()) {
        vec3 to = aim->transform().position() - pose.position;
        if (glm::dot(to, to) > 1e-12f) pose.rotation = look_rotation(to);
    }
    return pose;
}

// The end is exclusive, so of clips 0 to 2 and 2 to 4 the second shows at 2 s. The pointer leads
// into the track and holds only while its clips are unchanged.
const CaptionClip* caption_at(const CaptionTrack& track, float t) {
    for (const auto& clip : track.clips)
        if (t >= clip.start && t < clip.end) return &clip;
    return nullptr;
}

bool active_at(const ActivationTrack& track, float t) {
    return std::any_of(track.intervals.begin(), track.intervals.end(),
                       [t](const TimeInterval& i) { return i.contains(t); });
}

// ---- the director -----------------------------------------------------------------------------

void TimelineDirector::awake() {
    // Problems are only logged and the track stays; playback passes over missing targets.
    auto check_target = [this](const Ref<Object>& target, const char* kind) {
        Object* o = target.get();
        if (!o) {
            log_error("timeline '{}': a {} track has no target", object().path(), kind);
            return;
        }
        // Switching off the director's own branch would stop the director halfway through.
        if (o == &object() || object().is_descendant_of(*o))
            log_error("timeline '{}': the {} track switches '{}', which holds the director itself",
                      object().path(), kind, o->path());
    };
    for (const auto& track : camera_paths)
        if (!track.target) log_error("timeline '{}': a camera path track has no target", object().path());
    for (const auto& track : activations) check_target(track.target, "activation");
    for (const auto& track : captions) check_target(track.target, "caption");
    // Written as a negation so that NaN, which fails every comparison, is caught along with
    // negative values.
    if (!(duration >= 0.0f)) {
        log_error("timeline '{}': duration {} is not a length of time; it plays as 0", object().path(), duration);
        duration = 0.0f;
    }

    if (play_on_awake && !playback_.playing) {
        // Other objects are still being woken: their state is only changed once frames run.
        playback_.playing = true;
        playback_.paused = false;
        playback_.finished = false;
        playback_.time = 0.0f;
        playback_.awake_play_pending = true;
        // The state is saved now, although nothing is applied until start().
        save_targets();
    }
}

void TimelineDirector::start() {
    if (playback_.awake_play_pending) {
        playback_.awake_play_pending = false;
        if (playback_.playing) apply(playback_.time);
    }
}

void TimelineDirector::Play() {
    // On a running scene this only lifts a pause; it does not rewind.
    if (playback_.playing) {
        playback_.paused = false;
        return;
    }
    playback_.playing = true;
    playback_.paused = false;
    playback_.finished = false;
    playback_.time = 0.0f;
    playback_.awake_play_pending = false;
    // Saving after apply() would record the cut-scene's own changes as the state to go back to.
    save_targets();
    apply(0.0f);
}

void TimelineDirector::Stop() {
    // Stopping leaves "finished" alone and runs no hooks, unlike reaching the end.
    if (!playback_.playing) return;
    playback_.playing = false;
    playback_.paused = false;
    playback_.awake_play_pending = false;
    if (restore_on_stop) restore_targets();
}

void TimelineDirector::Pause() {
    if (playback_.playing) playback_.paused = true;
}

void TimelineDirector::Resume() {
    playback_.paused = false;
}

void TimelineDirector::Skip() {
    if (!playback_.playing) return;
    playback_.time = duration;
    apply(duration);
    finish();
}

void TimelineDirector::update() {
    if (!playback_.playing) return;
    // A paused scene is still applied each frame at its frozen time, so cameras keep following
    // moving aims.
    if (!playback_.paused) playback_.time += clock().delta_time();
    // The last step is cut to the duration: 9.99 plus 0.02 in a 10 s scene applies 10. A caption
    // ending at 10 is already off there.
    if (playback_.time >= duration) {
        playback_.time = duration;
        apply(duration);
        finish();
        return;
    }
    apply(playback_.time);
}

void TimelineDirector::late_update() {
    // A camera rig that eases after all updates would pull the camera off the path; the director
    // has the last word for the rigs that ran before it.
    if (playback_.playing) apply_cameras(playback_.time);
}

void TimelineDirector::apply_cameras(float t) {
    for (const auto& track : camera_paths) {
        Object* camera = track.target.get();
        if (!camera || track.keys.empty()) continue;
        Pose pose = evaluate_camera_path(track, t);
        camera->transform().set_position_and_rotation(pose.position, pose.rotation);
    }
}

void TimelineDirector::apply(float t) {
    apply_cameras(t);
    for (const auto& track : activations)
        if (Object* o = track.target.get()) o->set_active(active_at(track, t));
    playback_.caption.clear();
    for (const auto& track : captions) {
        const CaptionClip* clip = caption_at(track, t);
        // The first track with text to show supplies playback_.caption, while each panel below
        // still gets its own clip.
        if (clip && playback_.caption.empty()) playback_.caption = clip->text;
        Object* panel = track.target.get();
        if (!panel) continue;
        if (auto* caption = panel->get_component<Caption>()) caption->text = clip ? clip->text : std::string();
        panel->set_active(clip != nullptr);
    }
}

void TimelineDirector::finish() {
    // Cleared before the hooks run, so that a hook calling Play() starts afresh instead of merely
    // unpausing.
    playback_.playing = false;
    playback_.paused = false;
    playback_.awake_play_pending = false;
    playback_.finished = true;
    if (!hold_at_end) {
        restore_targets();
        playback_.caption.clear();
    }
    // A hook may start another cut-scene or this one again; it sees the list as it was.
    std::vector<FinishedHook> hooks = playback_.hooks;
    for (auto& hook : hooks)
        if (hook) hook(*this);
}

void TimelineDirector::save_targets() {
    playback_.saved.clear();
    auto save = [this](Object* o, bool moves) {
        if (!o) return;
        // An object used by several tracks gets one entry with the flags merged: a camera that is
        // also switched has both its pose and its active state put back.
        for (auto& s : playback_.saved)
            if (s.object.get() == o) {
                s.moved = s.moved || moves;
                s.switched = s.switched || !moves;
                return;
            }
        Saved s;
        s.moved = moves;
        s.switched = !moves;
        s.object.reset(o);
        s.position = o->transform().position();
        s.rotation = o->transform().rotation();
        s.active = o->active_self();
        if (auto* caption = o->get_component<Caption>()) {
            s.has_caption = true;
            s.caption_text = caption->text;
        }
        playback_.saved.push_back(std::move(s));
    };
    for (const auto& track : camera_paths) save(track.target.get(), true);
    for (const auto& track : activations) save(track.target.get(), false);
    for (const auto& track : captions) save(track.target.get(), false);
}

void TimelineDirector::restore_targets() {
    for (const auto& s : playback_.saved) {
        Object* o = s.object.get();
        // A target that has gone since the start is passed over.
        if (!o) continue;
        // Only what the tracks changed goes back; whatever else moved the object meanwhile stays.
        if (s.moved) o->transform().set_position_and_rotation(s.position, s.rotation);
        if (s.has_caption)
            if (auto* caption = o->get_component<Caption>()) caption->text = s.caption_text;
        if (s.switched) o->set_active(s.active);
    }
    playback_.caption.clear();
}

}  // namespace ho
