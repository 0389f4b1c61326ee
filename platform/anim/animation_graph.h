#pragma once
// An authored state graph: states that each play a clip at a speed, and transitions that move the
// controller to another state when named booleans hold. Transitions are tried in the order they
// were authored, which is their priority: the first one whose conditions all hold decides. One that
// leads to the state already playing keeps it, and stops the search, so a higher-priority pose that
// is still asked for is never displaced by a lower one.
//
// Graphs are built in code and known by name, so a scene file can ask for one:
//   {"class": "Animator", "fields": {"graph": "squirrel"}}

#include "platform/anim/clip.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

struct AnimationState {
    std::string name;
    std::string clip;
    float speed = 1.0f;
};

struct Condition {
    std::string boolean;
    bool value = true;
};

struct Transition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<Condition> conditions;  // all must hold
    float fade_seconds = 0.25f;
};

struct AnimationGraph {
    std::string name;
    std::vector<Clip> clips;
    std::vector<AnimationState> states;
    std::vector<Transition> transitions;
    // The state the controller starts in; the first state when empty.
    std::string entry;

    AnimationGraph& add_clip(Clip clip);
    AnimationGraph& state(std::string name, std::string clip, float speed = 1.0f);
    AnimationGraph& transition(std::string from, std::string to, Condition condition, float fade_seconds = 0.25f);
    AnimationGraph& from_any(std::string to, Condition condition, float fade_seconds = 0.25f);

    const AnimationState* find_state(std::string_view state_name) const;
    const Clip* find_clip(std::string_view clip_name) const;
    const AnimationState* entry_state() const;
};

using GraphFactory = std::function<AnimationGraph()>;

// Graphs by name, registered by the game at start-up, before any controller asks for one.
void register_animation_graph(std::string name, GraphFactory factory);
// Built once per name and shared by every controller that uses it; null for an unknown name.
std::shared_ptr<const AnimationGraph> animation_graph(std::string_view name);
std::vector<std::string> animation_graph_names();

}  // namespace ho
