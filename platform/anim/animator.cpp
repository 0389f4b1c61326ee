/*
 * Drives clip playback from named booleans by walking a state graph once per frame. Booleans may
 * be set at any moment; update() reads them through evaluate_graph(), which follows at most one
 * transition and hands its target to enter(), and the clip player then advances and poses the
 * object. The current state's name links the steps: set_graph() empties it, and the next update
 * takes that as the cue to start at the entry state.
 */
#include "platform/anim/animator.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"

namespace ho {

// The map can be searched with a string_view, so a string is built only the first time a name is
// set.
void Animator::set_bool(std::string_view name, bool value) {
    auto it = booleans_.find(name);
    if (it == booleans_.end())
        booleans_.emplace(std::string(name), value);
    else
        it->second = value;
}

bool Animator::get_bool(std::string_view name) const {
    auto it = booleans_.find(name);
    return it != booleans_.end() && it->second;
}

bool Animator::set_graph(std::string_view name) {
    auto graph = animation_graph(name);
    if (!graph) {
        log_error("no animation graph named '{}'", name);
        return false;
    }
    set_graph(std::move(graph));
    return true;
}

void Animator::set_graph(std::shared_ptr<const AnimationGraph> graph) {
    graph_ = std::move(graph);
    // Clips added earlier are stopped but stay in the player; one that shares its name with a clip
    // of the new graph is replaced by it.
    state_.clear();
    clips_.stop_all();
    if (!graph_) return;
    // The clips stay owned by the shared graph; the player only points into it.
    for (const Clip& clip : graph_->clips) clips_.add_clip(std::shared_ptr<const Clip>(graph_, &clip));
    // Authoring slips are reported once here rather than every frame.
    for (const auto& s : graph_->states)
        if (!graph_->find_clip(s.clip))
            log_error("animation graph '{}': state '{}' plays unknown clip '{}'", graph_->name, s.name, s.clip);
    for (const auto& t : graph_->transitions) {
        if (!graph_->find_state(t.to))
            log_error("animation graph '{}': a transition leads to unknown state '{}'", graph_->name, t.to);
        if (!t.from.empty() && !graph_->find_state(t.from))
            log_error("animation graph '{}': a transition leaves unknown state '{}'", graph_->name, t.from);
    }
    if (!graph_->entry_state()) log_error("animation graph '{}' has no entry state", graph_->name);
}

const std::string& Animator::graph_name() const {
    static const std::string none;
    return graph_ ? graph_->name : none;
}

void Animator::enter(const AnimationState& state, float fade_seconds) {
    // Recorded before the clip is checked, so a state whose clip is unknown still becomes current
    // and whatever was playing goes on.
    state_ = state.name;
    if (!clips_.clip(state.clip)) return;
    clips_.set_speed(state.clip, state.speed);
    // Only the graph's own layer changes hands; clips played on other layers keep playing.
    clips_.cross_fade(state.clip, fade_seconds, StopMode::same_layer);
}

void Animator::evaluate_graph() {
    if (state_.empty()) {
        const AnimationState* entry = graph_->entry_state();
        if (!entry) return;
        // The loop below still runs in this update, so booleans that are already set can lead out
        // of the entry state at once.
        enter(*entry, 0.0f);
    }
    for (const Transition& t : graph_->transitions) {
        if (!t.from.empty() && t.from != state_) continue;
        bool holds = true;
        for (const Condition& c : t.conditions)
            if (get_bool(c.boolean) != c.value) {
                holds = false;
                break;
            }
        if (!holds) continue;
        if (t.to == state_) return;
        // A target that is not in the graph is passed over, and lower-priority transitions still
        // get their turn.
        if (const AnimationState* next = graph_->find_state(t.to)) {
            enter(*next, t.fade_seconds);
            return;
        }
    }
}

void Animator::update() {
    if (graph_) evaluate_graph();
    clips_.update(time().delta_time(), object());
}

void register_animator(Registry& registry) {
    FieldInfo graph;
    graph.name = "graph";
    graph.type_name = "text";
    graph.set = [](Component& c, const nlohmann::json& v, FieldContext&) -> std::string {
        if (!v.is_string()) return field_detail::expect("the name of an animation graph", v);
        const auto& name = v.get_ref<const std::string&>();
        auto found = animation_graph(name);
        // Looked up here rather than by set_graph(name), so the failure goes back to the caller as
        // text instead of to the log; an empty string means success.
        if (!found) return "no animation graph named '" + name + "'";
        static_cast<Animator&>(c).set_graph(std::move(found));
        return {};
    };
    graph.get = [](const Component& c) { return nlohmann::json(static_cast<const Animator&>(c).graph_name()); };
    registry.add<Animator>("Animator").custom_field(std::move(graph));
}

}  // namespace ho
