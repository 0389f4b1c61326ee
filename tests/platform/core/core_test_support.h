#pragma once
// Shared pieces of the core tests: a journal every hook writes to, probe components that note each
// lifecycle call under a label, a subsystem that notes the frame's engine phases, and a fixture with
// a fresh world and a log capture.

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace core_test {

// Entries read "label.hook", in the order the engine made the calls.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
}

inline void note(const std::string& label, std::string_view hook) { journal().push_back(label + "." + std::string(hook)); }

inline std::size_t count_of(std::string_view entry) {
    return static_cast<std::size_t>(std::count(journal().begin(), journal().end(), entry));
}

// Position of the first entry equal to `entry`, or -1.
inline long first_index(std::string_view entry) {
    auto it = std::find(journal().begin(), journal().end(), entry);
    return it == journal().end() ? -1 : static_cast<long>(it - journal().begin());
}

inline long last_index(std::string_view entry) {
    auto it = std::find(journal().rbegin(), journal().rend(), entry);
    return it == journal().rend() ? -1 : static_cast<long>(journal().rend() - it - 1);
}

// Entries that end in ".hook", in order.
inline std::vector<std::string> entries_ending(std::string_view hook) {
    std::vector<std::string> out;
    std::string suffix = "." + std::string(hook);
    for (const auto& e : journal())
        if (e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(e);
    return out;
}

// Entries with the given label, hooks only ("awake", "on_enable", ...).
inline std::vector<std::string> hooks_of(std::string_view label) {
    std::vector<std::string> out;
    std::string prefix = std::string(label) + ".";
    for (const auto& e : journal())
        if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
    return out;
}

// The same, keeping only the hooks named in `only`.
inline std::vector<std::string> hooks_of(std::string_view label, std::initializer_list<std::string_view> only) {
    std::vector<std::string> out;
    for (auto& hook : hooks_of(label))
        if (std::find(only.begin(), only.end(), hook) != only.end()) out.push_back(hook);
    return out;
}

template <typename Derived>
class ProbeOf : public ho::ComponentOf<Derived> {
public:
    ProbeOf() = default;
    explicit ProbeOf(std::string label) : label(std::move(label)) {}

    void awake() override { note(label, "awake"); }
    void on_enable() override { note(label, "on_enable"); }
    void start() override { note(label, "start"); }
    void update() override {
        ++updates;
        note(label, "update");
    }
    void fixed_update() override {
        ++fixed_updates;
        note(label, "fixed_update");
    }
    void late_update() override { note(label, "late_update"); }
    void on_disable() override { note(label, "on_disable"); }
    void on_destroy() override { note(label, "on_destroy"); }

    std::string label;
    int updates = 0;
    int fixed_updates = 0;
};

class Probe : public ProbeOf<Probe> {
public:
    using ProbeOf::ProbeOf;
};

// Notes the engine's own phases of a frame under the label "engine".
class PhaseRecorder : public ho::Subsystem {
public:
    explicit PhaseRecorder(ho::World&) {}
    void begin_frame() override { note("engine", "input"); }
    void physics_step(float step) override {
        ++steps;
        last_step = step;
        note("engine", "physics");
    }
    void draw() override { note("engine", "draw"); }
    void end_frame() override { note("engine", "end_frame"); }
    int steps = 0;
    float last_step = 0.0f;
};

// Counts calls of its registered operations; the registry knows it as "CoreTestCounter".
class Counter : public ho::ComponentOf<Counter> {
public:
    void bump() {
        ++bumps;
        bump_times.push_back(time().time());
    }
    void add(int n) { total += n; }
    void scale(float f) { factor *= f; }
    void say(const std::string& s) { said = s; }
    void toggle(bool b) { flag = b; }
    // Cancels the pending Bump calls; used to show a cancel made by a due call holds at once.
    void cancel_bumps() { cancel_invoke("Bump"); }
    void deactivate_self() { object().set_active(false); }

    int bumps = 0;
    std::vector<float> bump_times;
    int total = 0;
    float factor = 1.0f;
    std::string said;
    bool flag = false;
};

inline void register_test_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    ho::Registry::global()
        .add<Counter>("CoreTestCounter")
        .field("total", &Counter::total)
        .op("Bump", &Counter::bump)
        .op("Add", &Counter::add)
        .op("Scale", &Counter::scale)
        .op("Say", &Counter::say)
        .op("Toggle", &Counter::toggle)
        .op("CancelBumps", &Counter::cancel_bumps)
        .op("DeactivateSelf", &Counter::deactivate_self);
    ho::Registry::global().add<Probe>("CoreTestProbe");
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ho::Log::set_echo(false);
        journal().clear();
        register_test_classes();
    }
    void TearDown() override { ho::Log::set_echo(true); }

    // Steps until the scaled game time has reached `seconds` (frames of 1/60 s).
    void run_seconds(double seconds) { world.run_frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    ho::LogCapture log;
    ho::World world;
};

}  // namespace core_test
