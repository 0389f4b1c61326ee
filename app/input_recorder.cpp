/*
 * Turns each frame's input into text lines that start with the frame number. begin_frame gathers
 * device changes, queued button presses, keys, axes and touches into lines_, then writes them to
 * out_. Keys, axes and device state are compared with the values last recorded and give a line
 * only on a change, while presses and touches are all written.
 */
#include "app/input_recorder.h"

#include "platform/device/device.h"
#include "platform/ui/button.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

namespace game {
namespace {

// The sources the recording reads; the touch source is made again by the replayed touches.
constexpr ho::InputSource recorded_sources[] = {ho::InputSource::script, ho::InputSource::keyboard_mouse,
                                                ho::InputSource::gamepad, ho::InputSource::autopilot};

std::string_view phase_name(ho::TouchPhase phase) {
    switch (phase) {
        case ho::TouchPhase::down: return "down";
        case ho::TouchPhase::move: return "move";
        case ho::TouchPhase::up: return "up";
    }
    return "move";
}

}  // namespace

// Only queues the press; the next begin_frame gives it a frame number and writes it. Without an
// output nothing is queued, since nothing would empty the list.
void InputRecorder::note_press(std::string_view class_name, std::string_view operation,
                               const std::optional<std::string>& arg) {
    if (!out_) return;
    presses_.push_back(arg ? fmt::format("{}.{} {}", class_name, operation, *arg)
                           : fmt::format("{}.{}", class_name, operation));
}

bool press_bound_button(ho::World& world, std::string_view class_name, std::string_view operation,
                        const std::optional<std::string>& arg) {
    ho::Button* button = ho::find_bound_button(world, class_name, operation, arg);
    if (!button) return false;
    // Noted before the click, so presses that the click itself sets off are queued after this one.
    if (auto* recorder = world.find_service<InputRecorder>()) recorder->note_press(class_name, operation, arg);
    button->click();
    return true;
}

void InputRecorder::begin_frame() {
    if (!out_) return;
    // Input samples before this service (it is installed first), so its touches are this frame's.
    const ho::Input* input = world_.find_service<ho::Input>();
    const int frame = world_.time().frame_count();
    // In the order they happened before the frame: the window's events, then the script's presses.
    lines_.clear();
    record_device(frame);
    for (const std::string& press : presses_) fmt::format_to(std::back_inserter(lines_), "{} press {}\n", frame, press);
    presses_.clear();
    // Without an input service, the device and press lines are still written.
    if (input) {
        record_keys(frame, *input);
        record_axes(frame, *input);
        record_touches(frame, *input);
    }
    // The frame's lines leave in one write, so a run killed at any moment leaves whole lines behind.
    if (lines_.empty()) return;
    out_->write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
    out_->flush();
}

void InputRecorder::record_device(int frame) {
    const ho::Device* device = world_.find_service<ho::Device>();
    if (!device) return;
    if (device->in_background() != background_) {
        background_ = device->in_background();
        fmt::format_to(std::back_inserter(lines_), "{} {}\n", frame, background_ ? "background" : "foreground");
    }
    // Once reachable_ is set, an unforced connection is queried only on multiples of
    // reachability_period, so a change may be recorded some frames late; a forced one is checked
    // on each call.
    if (reachable_ && !device->reachability_forced() && frame % reachability_period != 0) return;
    const bool reachable = device->internet_reachability() != ho::Reachability::not_reachable;
    if (reachable_ == reachable) return;
    reachable_ = reachable;
    fmt::format_to(std::back_inserter(lines_), "{} {}\n", frame, reachable ? "online" : "offline");
}

void InputRecorder::record_keys(int frame, const ho::Input& input) {
    for (int k = 1; k < ho::key_code_count; ++k) {
        const auto key = static_cast<ho::KeyCode>(k);
        bool held = false;
        // The sources are merged: a key held by two of them gives one hold line, and its release
        // line comes only when both have let go.
        for (ho::InputSource source : recorded_sources) held = held || input.reported_key(source, key);
        bool& was = keys_[static_cast<std::size_t>(k)];
        if (held == was) continue;
        was = held;
        fmt::format_to(std::back_inserter(lines_), "{} {} {}\n", frame, held ? "hold" : "release", ho::key_code_name(key));
    }
}

void InputRecorder::record_axes(int frame, const ho::Input& input) {
    for (std::size_t a = 0; a < axis_count; ++a) {
        float value = 0.0f;
        for (ho::InputSource source : recorded_sources) {
            const float reported = input.reported_axis(source, a);
            // The strongest push wins and keeps its sign: 0.3 from the script and -0.8 from the
            // gamepad record -0.8. On a tie the earlier source stays.
            if (std::abs(reported) > std::abs(value)) value = reported;
        }
        float& was = axes_[a];
        // Compared exactly, so even the smallest change gets a line, as does the return to 0.
        if (value == was) continue;
        was = value;
        // The shortest text that reads back as the same float, so the replay pushes exactly as far.
        fmt::format_to(std::back_inserter(lines_), "{} axis {} {}\n", frame, ho::Input::axis_names[a], value);
    }
}

void InputRecorder::record_touches(int frame, const ho::Input& input) {
    for (const ho::TouchEvent& touch : input.touches()) {
        fmt::format_to(std::back_inserter(lines_), "{} touch {} {} {}", frame, touch.x, touch.y, phase_name(touch.phase));
        // Finger 0 is left implicit: "30 touch 120 45 down" is finger 0, and the same touch by
        // finger 1 ends in " 1".
        if (touch.finger != 0) fmt::format_to(std::back_inserter(lines_), " {}", touch.finger);
        lines_ += '\n';
    }
}

}  // namespace game
