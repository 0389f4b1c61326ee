#pragma once
// Plays named clips on an object's parts: each clip has a state (time, speed, weight) that fades in
// and out, and every frame the playing clips are sampled and blended into the parts' local poses.
// Layers blend from the highest down: a layer takes as much of a part's weight as its clips carry
// (at most all of it) and lower layers share what is left; whatever no clip claims goes to the
// part's rest pose, so a clip fading out returns its parts to where they were.
//
// Copies share the clip data (it never changes once added) and keep the parts' rest poses, but not
// the parts themselves: a copy finds the parts below its own object.

#include "platform/anim/clip.h"
#include "platform/core/ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

class Object;

// Which clips a play or a cross-fade stops.
enum class StopMode { all_layers, same_layer };

class ClipPlayer {
public:
    // Replaces a clip of the same name (and rewinds it).
    void add_clip(Clip clip);
    void add_clip(std::shared_ptr<const Clip> clip);
    const Clip* clip(std::string_view name) const;
    std::vector<std::string> clip_names() const;

    // Starts `name` at full weight (from the start unless it is already playing) and stops the
    // others. Returns false, with an error line, for an unknown clip.
    bool play(std::string_view name, StopMode mode = StopMode::all_layers);
    // Fades `name` in and the others out over `seconds`; a clip already playing keeps its time.
    bool cross_fade(std::string_view name, float seconds, StopMode mode = StopMode::all_layers);
    void stop(std::string_view name);
    void stop_all();

    bool is_playing(std::string_view name) const;
    float weight(std::string_view name) const;
    // Seconds played, unwrapped; the normalised time is that over the clip's length, so 2.5 on a
    // looping clip is half way through its third pass.
    float time(std::string_view name) const;
    float normalized_time(std::string_view name) const;
    float length(std::string_view name) const;
    void set_time(std::string_view name, float seconds);
    void set_speed(std::string_view name, float speed);
    float speed(std::string_view name) const;

    // Advances the playing clips by `delta` seconds and poses the parts below `root`.
    void update(float delta, Object& root);

private:
    struct State {
        std::shared_ptr<const Clip> clip;
        float time = 0.0f;
        float speed = 1.0f;
        float weight = 0.0f;
        float target = 0.0f;
        float fade_rate = 0.0f;  // weight per second; 0 moves at once
        bool playing = false;
    };
    struct Pose {
        vec3 position{0.0f};
        quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 scale{1.0f};
    };
    struct Part {
        std::string name;
        Ref<Object> object;
        Pose rest;
        bool has_rest = false;
        bool warned_missing = false;
        // Channels written last frame, put back to rest once no clip writes them.
        bool wrote_position = false;
        bool wrote_rotation = false;
        bool wrote_scale = false;
    };
    // Copies keep names and rest poses, never the objects.
    struct Parts {
        Parts() = default;
        Parts(const Parts& other);
        Parts& operator=(const Parts& other);
        std::vector<Part> list;
    };

    State* find(std::string_view name);
    const State* find(std::string_view name) const;
    State* require(std::string_view name);
    void stop_others(const State& keep, StopMode mode, float seconds);
    int part_index(std::string_view name);
    Object* bind(Part& part, Object& root);
    void pose(Object& root);

    std::vector<State> states_;
    Parts parts_;
};

// Depth first below `root` (not `root` itself), or null.
Object* find_part(Object& root, std::string_view name);

}  // namespace ho
