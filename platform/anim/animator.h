#pragma once
// An animation controller: named booleans that the game sets and a state graph that turns them into
// the clip being played. The graph and clips come with the animation content; the booleans are the
// contract the game's components write to.
//
// Every update the graph's transitions are tried against the booleans (see animation_graph.h); when
// one fires, the controller cross-fades to the new state's clip. The clips then advance by the
// frame's scaled time, so a time scale of 0 freezes the pose. Without a graph the controller is a
// plain clip player: clips().add_clip(...), clips().play(...).

#include "platform/anim/animation_graph.h"
#include "platform/anim/clip_player.h"
#include "platform/core/component.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ho {

class Registry;

class Animator : public ComponentOf<Animator> {
public:
    void set_bool(std::string_view name, bool value);
    // An unset boolean reads false.
    bool get_bool(std::string_view name) const;
    const std::map<std::string, bool, std::less<>>& booleans() const { return booleans_; }

    // A graph known by name (animation_graph.h); false, with an error line, for an unknown name.
    bool set_graph(std::string_view name);
    // Its clips join the clip player; the controller starts over in the graph's entry state.
    void set_graph(std::shared_ptr<const AnimationGraph> graph);
    const AnimationGraph* graph() const { return graph_.get(); }
    const std::string& graph_name() const;
    // The state the graph is in; empty without a graph or before the first update.
    const std::string& current_state() const { return state_; }

    ClipPlayer& clips() { return clips_; }
    const ClipPlayer& clips() const { return clips_; }

    void update() override;

private:
    void evaluate_graph();
    void enter(const AnimationState& state, float fade_seconds);

    std::map<std::string, bool, std::less<>> booleans_;
    std::shared_ptr<const AnimationGraph> graph_;
    std::string state_;
    ClipPlayer clips_;
};

void register_animator(Registry& registry);

}  // namespace ho
