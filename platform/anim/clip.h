#pragma once
// Animation clips are data: per named part, keyframes of local position, rotation and scale. A part
// is found by name below the animated object (depth first); an empty name is the object itself.
//
// A track is either absolute (its values are the part's local pose) or relative to the part's rest
// pose (offsets added to its position, rotations applied after its own, scales multiplied). The
// procedural clips are relative, so they fit any model whose parts carry these names, whatever
// pose the model was built in.

#include "platform/core/math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

// What a clip does when its time runs past its length.
enum class WrapMode {
    once,           // plays to the end, shows the last frame, then stops
    loop,           // starts over
    ping_pong,      // plays backwards to the start, then forwards again
    clamp_forever,  // keeps showing the last frame and stays playing
};

const char* to_string(WrapMode mode);

// Where in the clip `elapsed` seconds of playing land, for a clip of `length` seconds.
float wrapped_clip_time(WrapMode mode, float elapsed, float length);

template <typename V>
struct Key {
    float time;
    V value;
};

struct Track {
    std::string part;
    bool relative = false;
    std::vector<Key<vec3>> positions;
    std::vector<Key<quat>> rotations;
    std::vector<Key<vec3>> scales;

    // Keys may be added in any order; they are kept sorted by time.
    Track& position(float time, const vec3& value);
    Track& rotation(float time, const quat& value);
    // Degrees, in the order `euler` applies them.
    Track& euler_degrees(float time, const vec3& degrees) { return rotation(time, euler(degrees)); }
    Track& scale(float time, const vec3& value);

    // Linear between keys, slerp for rotations, held before the first key and after the last;
    // nothing for a channel without keys.
    std::optional<vec3> sample_position(float time) const;
    std::optional<quat> sample_rotation(float time) const;
    std::optional<vec3> sample_scale(float time) const;

    float last_key_time() const;
};

struct Clip {
    std::string name;
    WrapMode wrap = WrapMode::loop;
    // A higher layer overrides a lower one on the parts it animates.
    int layer = 0;
    // Seconds; 0 means "up to the last key".
    float length_override = 0.0f;
    std::vector<Track> tracks;

    // The track of `part` with the given kind, added when missing.
    Track& track(std::string_view part, bool relative = false);
    float length() const;
};

}  // namespace ho
