#pragma once
// The cut-scene player. A director runs a timeline of `duration` seconds of scaled time (a paused
// game holds the cut-scene) and drives three kinds of tracks authored in the scene file:
//
//   {"class": "TimelineDirector", "fields": {
//     "duration": 6, "play_on_awake": true, "hold_at_end": true, "restore_on_stop": false,
//     "camera_paths": [{"target": "Main Camera", "smooth": true, "look_at": null,
//        "keys": [{"time": 0, "position": [0, 2, -4], "rotation": [10, 0, 0]},
//                 {"time": 5, "position": [8, 6, 20], "look_at": "Home"}]}],
//     "activations": [{"target": "Letterbox", "intervals": [{"start": 0, "end": 5.5}]}],
//     "captions": [{"target": "Canvas/Caption",
//        "clips": [{"start": 1, "end": 4, "text": "Home is up the old oak."}]}]
//   }}
//
// Camera paths: keys in time order, world position and rotation (degrees). Positions follow a
// Catmull-Rom curve through the keys ("smooth": false for straight lines), rotations turn by slerp;
// before the first key and after the last the nearest key holds. A key's "look_at" aims that key at
// the object (its rotation is then ignored); a track's "look_at" aims the camera at the object all
// along the path. While the director plays it owns the target's transform.
// Activations: the target is active during each [start, end) and inactive outside them.
// Captions: during a clip [start, end) the target is active and its Caption component (if any)
// carries the text; outside every clip the target is inactive and the text empty.
//
// The end: at `duration` the director applies the end state once and stops. With `hold_at_end` that
// last frame stays (an interval or clip that ends at `duration` is over by then: one meant to stay up
// to the last frame ends later); without it every target goes back to how it was when Play was
// called. Stop() leaves everything as it is unless `restore_on_stop` is set, which puts every target
// back the same way (the camera where it was, objects active or not as they were, captions as they
// were).

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

#include <functional>
#include <string>
#include <vector>

namespace ho {

// The panel a caption track shows and hides; the UI reads `text`.
class Caption : public ComponentOf<Caption> {
public:
    std::string text;
};

struct CameraKey {
    float time = 0.0f;
    vec3 position{0.0f};
    quat rotation = quat_identity();
    Ref<Object> look_at;
};

struct CameraPathTrack {
    Ref<Object> target;
    std::vector<CameraKey> keys;
    Ref<Object> look_at;
    bool smooth = true;
};

struct TimeInterval {
    float start = 0.0f;
    float end = 0.0f;
    bool contains(float t) const { return t >= start && t < end; }
};

struct ActivationTrack {
    Ref<Object> target;
    std::vector<TimeInterval> intervals;
};

struct CaptionClip {
    float start = 0.0f;
    float end = 0.0f;
    std::string text;
};

struct CaptionTrack {
    Ref<Object> target;
    std::vector<CaptionClip> clips;
};

// Where a camera path puts its target at time `t`, with the look-at objects where they are now.
struct Pose {
    vec3 position{0.0f};
    quat rotation = quat_identity();
};
Pose evaluate_camera_path(const CameraPathTrack& track, float t);
// The clip showing at `t`, or null; where clips overlap the earlier in the list wins.
const CaptionClip* caption_at(const CaptionTrack& track, float t);
bool active_at(const ActivationTrack& track, float t);

class TimelineDirector : public ComponentOf<TimelineDirector> {
public:
    float duration = 0.0f;
    bool play_on_awake = false;
    bool hold_at_end = true;
    bool restore_on_stop = false;
    std::vector<CameraPathTrack> camera_paths;
    std::vector<ActivationTrack> activations;
    std::vector<CaptionTrack> captions;

    // Called once each time the timeline reaches its end (by playing through or by Skip), after the
    // end state is applied. Not called by Stop. A copy of the director starts without hooks: they
    // were added by code for the original.
    using FinishedHook = std::function<void(TimelineDirector&)>;
    void add_on_finished(FinishedHook hook) { playback_.hooks.push_back(std::move(hook)); }

    // Starts from 0 and applies the first frame at once, so the camera never shows a frame of the
    // game first. While already playing it does nothing, except that it resumes a pause.
    void Play();
    // Stops where it is; see restore_on_stop. Does not count as finishing.
    void Stop();
    void Pause();
    void Resume();
    // Jumps to the end: the end state of every track is applied once and the director finishes.
    // Does nothing unless the director is playing (paused or not).
    void Skip();

    // From Play to the end, Stop or Skip, paused or not.
    bool is_playing() const { return playback_.playing; }
    bool is_paused() const { return playback_.playing && playback_.paused; }
    // True once the timeline reached its end, until the next Play.
    bool finished() const { return playback_.finished; }
    // Seconds into the timeline.
    float time() const { return playback_.time; }
    // The text of the first caption track that shows one, or empty.
    const std::string& current_caption() const { return playback_.caption; }

    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;

private:
    struct Saved {
        Ref<Object> object;
        vec3 position{0.0f};
        quat rotation = quat_identity();
        bool active = true;
        bool moved = false;     // by a camera path
        bool switched = false;  // by an activation or caption track
        bool has_caption = false;
        std::string caption_text;
    };
    // Run-time state; a copy (a template instance) starts fresh.
    struct Playback {
        Playback() = default;
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) = delete;
        bool playing = false;
        bool paused = false;
        bool finished = false;
        bool awake_play_pending = false;
        float time = 0.0f;
        std::string caption;
        std::vector<Saved> saved;
        std::vector<FinishedHook> hooks;
    };

    void apply(float t);
    void apply_cameras(float t);
    void finish();
    void save_targets();
    void restore_targets();
    const ho::Time& clock() const { return Component::time(); }

    Playback playback_;
};

}  // namespace ho
