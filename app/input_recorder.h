#pragma once
// Writes a run's input as a headless script (app/script.h), frame for frame, so that --script
// replays it to the same state.
//
// It records at the touch-controls layer, as the frame takes its input in:
//   - keys and axes as the keyboard and mouse, controllers and the script report them, merged the
//     way the layer merges them (a key held by any, an axis pushed furthest), as hold/release/axis
//     lines whenever they change;
//   - touches as they arrive, in reference pixels. A finger is at once the on-screen stick, the
//     camera drag, a button's click and a slider's drag, and the UI decides which inside the frame;
//     the touch itself replays all of them at the same point of the frame, where a click turned into
//     a press would fire before the frame and a slider's drag would be lost. The touch controls'
//     own axes and keys are left out, as the replayed touches make them again;
//   - presses made without a touch (the script's, an autopilot's) as press lines, told by
//     press_bound_button() before the frame;
//   - leaving and returning to the foreground, and losing and regaining the internet.
// The script counts frames, not seconds, so a recorded run must step at a fixed frame time.

#include "platform/core/world.h"
#include "platform/input/input.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class InputRecorder : public ho::Subsystem {
public:
    explicit InputRecorder(ho::World& world) : world_(world) {}

    // Where the script goes; nothing is recorded until this is given.
    void record_to(std::ostream& out) { out_ = &out; }
    // A press of a bound button that did not come from a touch, made before this frame's input is
    // taken in.
    void note_press(std::string_view class_name, std::string_view operation, const std::optional<std::string>& arg);

    void begin_frame() override;

private:
    static constexpr std::size_t axis_count = ho::Input::axis_names.size();
    // Every this many frames the system's own answer on the internet is read again (it reads a
    // file); a forced answer is read every frame.
    static constexpr int reachability_period = 60;

    void record_device(int frame);
    void record_keys(int frame, const ho::Input& input);
    void record_axes(int frame, const ho::Input& input);
    void record_touches(int frame, const ho::Input& input);

    ho::World& world_;
    std::ostream* out_ = nullptr;
    std::vector<std::string> presses_;
    std::string lines_;  // this frame's, written together
    std::array<bool, ho::key_code_count> keys_{};
    std::array<float, axis_count> axes_{};
    bool background_ = false;
    std::optional<bool> reachable_;
};

// Clicks the first active, interactable button bound to Class.operation (with `arg`), as the
// script's press does, and tells the recorder when there is one; false when no button is bound.
// Every press that does not come from a touch (the script's, an autopilot's) goes through here, so
// a recording holds it.
bool press_bound_button(ho::World& world, std::string_view class_name, std::string_view operation,
                        const std::optional<std::string>& arg);

}  // namespace game
