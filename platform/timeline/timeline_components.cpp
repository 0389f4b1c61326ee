/*
 * Defines how the cut-scene components are read from and written to JSON, and registers them by
 * name. Each record has a FieldTraits specialization whose read() runs a RecordReader over the
 * object and returns an error text, empty when all went well; write() gives back the same keys,
 * and remap() passes object references through a function. Records come before the tracks that
 * hold lists of them, and registration comes last, because a specialization has to be declared
 * before its first use.
 */
#include "platform/timeline/timeline_components.h"

#include "platform/timeline/timeline_director.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace ho {
namespace {

// Reads one authored record ({"time": 1, ...}) key by key. Unknown keys are refused so that a
// misspelt "look_at" is an error at load, not a camera that silently ignores it.
class RecordReader {
public:
    // Keeps references to the value and the context, so a reader must not outlive either. "what"
    // only words the error for a value that is not an object.
    RecordReader(const nlohmann::json& v, FieldContext& ctx, const char* what,
                 std::initializer_list<std::string_view> keys)
        : v_(v), ctx_(ctx) {
        if (!v.is_object()) {
            error_ = field_detail::expect(what, v);
            return;
        }
        // Runs before any key is read, so an unknown key is reported ahead of a missing or
        // malformed one.
        for (const auto& [key, value] : v.items())
            if (std::find(keys.begin(), keys.end(), std::string_view(key)) == keys.end()) {
                error_ = "unknown key \"" + key + "\"";
                return;
            }
    }

    // The first error wins: once one is set, later calls in the chain do nothing and the caller
    // tests error() once at the end. A null value counts as present here and goes to the type's
    // own reader, unlike in optional().
    template <typename T>
    RecordReader& required(const char* key, T& out) {
        if (!error_.empty()) return *this;
        auto it = v_.find(key);
        if (it == v_.end()) {
            error_ = std::string("\"") + key + "\" is missing";
            return *this;
        }
        read(key, *it, out);
        return *this;
    }
    // An absent or null key leaves "out" untouched, so the default from the record's own
    // initialiser stands.
    template <typename T>
    RecordReader& optional(const char* key, T& out) {
        if (!error_.empty()) return *this;
        auto it = v_.find(key);
        if (it != v_.end() && !it->is_null()) read(key, *it, out);
        return *this;
    }
    // For checks across keys once they are read.
    RecordReader& check(bool ok, const std::string& complaint) {
        // The arguments are worked out even when an earlier step failed, so a condition may look
        // at default values; its result is then ignored. In a chain, the calls to the left finish
        // before the condition is evaluated, which is why a check can test the key read just
        // before it.
        if (error_.empty() && !ok) error_ = complaint;
        return *this;
    }
    const std::string& error() const { return error_; }

private:
    template <typename T>
    void read(const char* key, const nlohmann::json& value, T& out) {
        // Puts the key in front of the nested message, so an error from deep inside a track names
        // the keys that lead to it. Only reached while error_ is empty, so no earlier complaint is
        // overwritten.
        if (std::string e = FieldTraits<T>::read(out, value, ctx_); !e.empty()) error_ = std::string("\"") + key + "\": " + e;
    }

    const nlohmann::json& v_;
    FieldContext& ctx_;
    std::string error_;
};

// Start of a complaint that the caller completes, as in "start 2.5 and end 1.5 make no interval".
std::string times_text(float a, float b) { return fmt::format("start {} and end {}", a, b); }

}  // namespace

// Every record is read into a fresh value and stored only when all of it is right, so a refused load
// never leaves half a track behind.
template <>
struct FieldTraits<CameraKey> {
    static constexpr const char* name = "camera key";
    static std::string read(CameraKey& out, const nlohmann::json& v, FieldContext& ctx) {
        CameraKey key;
        RecordReader r(v, ctx, "a key {\"time\", \"position\", \"rotation\"}", {"time", "position", "rotation", "look_at"});
        // Only the time and position are needed. A time of 0 is accepted, -0.5 is not.
        r.required("time", key.time)
            .required("position", key.position)
            .optional("rotation", key.rotation)
            .optional("look_at", key.look_at)
            .check(key.time >= 0.0f, "\"time\" cannot be negative");
        if (!r.error().empty()) return r.error();
        out = key;
        return {};
    }
    static nlohmann::json write(const CameraKey& k) {
        nlohmann::json j = {{"time", k.time},
                            {"position", FieldTraits<vec3>::write(k.position)},
                            {"rotation", FieldTraits<quat>::write(k.rotation)}};
        // Left out when unset, which read() takes as no aim. The rotation is written even beside
        // an aim, since the player falls back on it when the aim sits at the key's position.
        if (k.look_at) j["look_at"] = FieldTraits<Ref<Object>>::write(k.look_at);
        return j;
    }
    static void remap(CameraKey& k, const RemapFn& fn) { FieldTraits<Ref<Object>>::remap(k.look_at, fn); }
};

template <>
struct FieldTraits<CameraPathTrack> {
    static constexpr const char* name = "camera path";
    static std::string read(CameraPathTrack& out, const nlohmann::json& v, FieldContext& ctx) {
        CameraPathTrack track;
        RecordReader r(v, ctx, "a camera path {\"target\", \"keys\"}", {"target", "keys", "look_at", "smooth"});
        // The target is tested before the keys are read, so a path without one gets that complaint
        // first, whatever its keys hold.
        r.required("target", track.target)
            .check(static_cast<bool>(track.target), "a camera path needs a target")
            .required("keys", track.keys)
            .check(!track.keys.empty(), "a camera path needs at least one key")
            .optional("look_at", track.look_at)
            .optional("smooth", track.smooth);
        // Times must strictly rise, because playback walks the keys in order and divides by the
        // gap between neighbours. Keys at 0, 2 and 2 s are refused at index 2. With no keys the
        // loop does not run, and the complaint above stands.
        for (std::size_t i = 1; i < track.keys.size(); ++i)
            r.check(track.keys[i].time > track.keys[i - 1].time,
                    fmt::format("key {} at {} s is not after the key before it", i, track.keys[i].time));
        if (!r.error().empty()) return r.error();
        out = std::move(track);
        return {};
    }
    static nlohmann::json write(const CameraPathTrack& t) {
        nlohmann::json j = {{"target", FieldTraits<Ref<Object>>::write(t.target)},
                            {"keys", FieldTraits<std::vector<CameraKey>>::write(t.keys)},
                            {"smooth", t.smooth}};
        if (t.look_at) j["look_at"] = FieldTraits<Ref<Object>>::write(t.look_at);
        return j;
    }
    // Each key may hold an aim of its own, so the keys are remapped along with the track's two
    // references. A reference field added to the track has to be added here too, or it would skip
    // the remapping.
    static void remap(CameraPathTrack& t, const RemapFn& fn) {
        FieldTraits<Ref<Object>>::remap(t.target, fn);
        FieldTraits<Ref<Object>>::remap(t.look_at, fn);
        FieldTraits<std::vector<CameraKey>>::remap(t.keys, fn);
    }
};

template <>
struct FieldTraits<TimeInterval> {
    static constexpr const char* name = "interval";
    static std::string read(TimeInterval& out, const nlohmann::json& v, FieldContext& ctx) {
        TimeInterval interval;
        RecordReader r(v, ctx, "an interval {\"start\", \"end\"}", {"start", "end"});
        // Start may be 0 but end has to lie after it: 2 to 2 is refused as empty, and 3 to 2 as
        // reversed.
        r.required("start", interval.start)
            .required("end", interval.end)
            .check(interval.start >= 0.0f && interval.end > interval.start,
                   times_text(interval.start, interval.end) + " make no interval");
        if (!r.error().empty()) return r.error();
        out = interval;
        return {};
    }
    static nlohmann::json write(const TimeInterval& i) { return {{"start", i.start}, {"end", i.end}}; }
};

template <>
struct FieldTraits<ActivationTrack> {
    static constexpr const char* name = "activation track";
    static std::string read(ActivationTrack& out, const nlohmann::json& v, FieldContext& ctx) {
        ActivationTrack track;
        RecordReader r(v, ctx, "an activation track {\"target\", \"intervals\"}", {"target", "intervals"});
        // Intervals may overlap, come in any order or be an empty list, because active_at() asks
        // whether at least one holds the time. An empty list keeps the target switched off for the
        // whole scene.
        r.required("target", track.target)
            .check(static_cast<bool>(track.target), "an activation track needs a target")
            .required("intervals", track.intervals);
        if (!r.error().empty()) return r.error();
        out = std::move(track);
        return {};
    }
    static nlohmann::json write(const ActivationTrack& t) {
        return {{"target", FieldTraits<Ref<Object>>::write(t.target)},
                {"intervals", FieldTraits<std::vector<TimeInterval>>::write(t.intervals)}};
    }
    // Intervals hold only times, so the target is the one reference to remap.
    static void remap(ActivationTrack& t, const RemapFn& fn) { FieldTraits<Ref<Object>>::remap(t.target, fn); }
};

template <>
struct FieldTraits<CaptionClip> {
    static constexpr const char* name = "caption clip";
    static std::string read(CaptionClip& out, const nlohmann::json& v, FieldContext& ctx) {
        CaptionClip clip;
        RecordReader r(v, ctx, "a clip {\"start\", \"end\", \"text\"}", {"start", "end", "text"});
        // Follows the same rule for times as an interval. The message is built from both values
        // whether or not the check fails.
        r.required("start", clip.start)
            .required("end", clip.end)
            .required("text", clip.text)
            .check(clip.start >= 0.0f && clip.end > clip.start, times_text(clip.start, clip.end) + " make no clip");
        if (!r.error().empty()) return r.error();
        out = std::move(clip);
        return {};
    }
    static nlohmann::json write(const CaptionClip& c) { return {{"start", c.start}, {"end", c.end}, {"text", c.text}}; }
};

template <>
struct FieldTraits<CaptionTrack> {
    static constexpr const char* name = "caption track";
    static std::string read(CaptionTrack& out, const nlohmann::json& v, FieldContext& ctx) {
        CaptionTrack track;
        RecordReader r(v, ctx, "a caption track {\"target\", \"clips\"}", {"target", "clips"});
        // Clips are not checked against each other. Where two overlap, caption_at() takes the one
        // earlier in the list: with 0 to 4 listed before 3 to 6, the first still shows at 3.5 s.
        r.required("target", track.target)
            .check(static_cast<bool>(track.target), "a caption track needs a target")
            .required("clips", track.clips);
        if (!r.error().empty()) return r.error();
        out = std::move(track);
        return {};
    }
    static nlohmann::json write(const CaptionTrack& t) {
        return {{"target", FieldTraits<Ref<Object>>::write(t.target)},
                {"clips", FieldTraits<std::vector<CaptionClip>>::write(t.clips)}};
    }
    static void remap(CaptionTrack& t, const RemapFn& fn) { FieldTraits<Ref<Object>>::remap(t.target, fn); }
};

// These strings are the names that scene files, buttons and scripts use, so renaming one breaks
// existing content even though the code still compiles. A new track field needs its FieldTraits
// above before it can be listed.
void register_timeline_components(Registry& registry) {
    registry.add<TimelineDirector>("TimelineDirector")
        .field("duration", &TimelineDirector::duration)
        .field("play_on_awake", &TimelineDirector::play_on_awake)
        .field("hold_at_end", &TimelineDirector::hold_at_end)
        .field("restore_on_stop", &TimelineDirector::restore_on_stop)
        .field("camera_paths", &TimelineDirector::camera_paths)
        .field("activations", &TimelineDirector::activations)
        .field("captions", &TimelineDirector::captions)
        .op("Play", &TimelineDirector::Play)
        .op("Stop", &TimelineDirector::Stop)
        .op("Pause", &TimelineDirector::Pause)
        .op("Resume", &TimelineDirector::Resume)
        .op("Skip", &TimelineDirector::Skip);
    registry.add<Caption>("Caption").field("text", &Caption::text);
}

}  // namespace ho
