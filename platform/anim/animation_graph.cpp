/*
 * Edits a state graph through chained calls and keeps one process-wide library of named graphs,
 * each built from its factory when first asked for. Builder calls change the graph's lists and
 * return the graph itself; lookups scan those lists from the front. A request returns the finished
 * graph if there is one, otherwise it runs the factory and stores the result for later callers,
 * all under the library's single mutex.
 */
#include "platform/anim/animation_graph.h"

#include <map>
#include <mutex>

namespace ho {

AnimationGraph& AnimationGraph::add_clip(Clip clip) {
    for (auto& c : clips)
        if (c.name == clip.name) {
            // Replacing in place keeps the clip's position in the list.
            c = std::move(clip);
            return *this;
        }
    clips.push_back(std::move(clip));
    return *this;
}

AnimationGraph& AnimationGraph::state(std::string state_name, std::string clip, float speed) {
    states.push_back({std::move(state_name), std::move(clip), speed});
    return *this;
}

AnimationGraph& AnimationGraph::transition(std::string from, std::string to, Condition condition, float fade_seconds) {
    transitions.push_back({std::move(from), std::move(to), {std::move(condition)}, fade_seconds});
    return *this;
}

AnimationGraph& AnimationGraph::from_any(std::string to, Condition condition, float fade_seconds) {
    return transition({}, std::move(to), std::move(condition), fade_seconds);
}

const AnimationState* AnimationGraph::find_state(std::string_view state_name) const {
    for (const auto& s : states)
        if (s.name == state_name) return &s;
    return nullptr;
}

const Clip* AnimationGraph::find_clip(std::string_view clip_name) const {
    for (const auto& c : clips)
        if (c.name == clip_name) return &c;
    return nullptr;
}

const AnimationState* AnimationGraph::entry_state() const {
    // An entry name that matches no state gives null; the first state stands in only when entry is
    // empty.
    if (!entry.empty()) return find_state(entry);
    return states.empty() ? nullptr : &states.front();
}

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, GraphFactory, std::less<>> factories;
    std::map<std::string, std::shared_ptr<const AnimationGraph>, std::less<>> built;
};

Library& library() {
    static Library lib;
    return lib;
}

}  // namespace

void register_animation_graph(std::string name, GraphFactory factory) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    // Dropping the built graph makes the next request run the new factory. Holders of the old
    // graph keep it alive through their shared pointers.
    lib.built.erase(name);
    lib.factories[std::move(name)] = std::move(factory);
}

std::shared_ptr<const AnimationGraph> animation_graph(std::string_view name) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    if (auto it = lib.built.find(name); it != lib.built.end()) return it->second;
    auto f = lib.factories.find(name);
    if (f == lib.factories.end()) return nullptr;
    // The factory runs with the mutex held, so it must not call back into this library: std::mutex
    // is not recursive.
    auto graph = std::make_shared<AnimationGraph>(f->second());
    // The registered name replaces whatever name the factory set.
    graph->name = std::string(name);
    lib.built.emplace(std::string(name), graph);
    return graph;
}

std::vector<std::string> animation_graph_names() {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    std::vector<std::string> out;
    for (const auto& [name, f] : lib.factories) out.push_back(name);
    return out;
}

}  // namespace ho
