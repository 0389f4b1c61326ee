#pragma once
// The touch-controls layer: named axes and key codes, held and pressed. Touch, keyboard and mouse,
// game controllers and the headless script are sources; each reports into its own slot and the
// layer combines them, so the game reads one set of controls whatever drives it.

#include "platform/core/world.h"
#include "platform/input/key_code.h"
#include "platform/input/touch_controls.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

// A program that plays (the game's autopilot) reports as a player's hands would, in a slot of its own.
enum class InputSource { script, keyboard_mouse, gamepad, touch, autopilot, count };

enum class TouchPhase { down, move, up };

struct TouchEvent {
    static constexpr float screen_width = 1280.0f;
    static constexpr float screen_height = 720.0f;
    float x = 0.0f;  // reference pixels, 1280 × 720, origin top left
    float y = 0.0f;
    TouchPhase phase = TouchPhase::down;
    int finger = 0;  // tells apart fingers that are down at the same time
};

class Input : public Subsystem {
public:
    static constexpr std::array<std::string_view, 4> axis_names = {"Vertical", "Horizontal", "Mouse X", "Mouse Y"};

    explicit Input(World& world) {}

    // What the game reads, fixed for the whole frame.
    float axis(std::string_view name) const;
    bool key(KeyCode key) const;
    bool key_down(KeyCode key) const;
    bool key_up(KeyCode key) const;
    // Touches that arrived for this frame, in order.
    const std::vector<TouchEvent>& touches() const { return touches_; }

    // Play's controls: what steers the squirrel and its camera reads through these, and they read
    // as let go while play is shut (a panel over play, a menu). A key held when play opens counts
    // as pressed in that frame, so a player already pushing forward moves at once. The screens read
    // their own keys (Escape, the arrows on a menu) through the plain reads above.
    void set_play_enabled(bool enabled) { play_enabled_ = enabled; }
    bool play_enabled() const { return play_enabled_; }
    float play_axis(std::string_view name) const { return play_enabled_ ? axis(name) : 0.0f; }
    bool play_key(KeyCode key) const { return play_enabled_ && this->key(key); }
    bool play_key_down(KeyCode key) const;

    // What sources report; taken in when the next frame samples its input.
    void set_key(InputSource source, KeyCode key, bool held);
    // Unknown axis names are refused with an error line.
    void set_axis(InputSource source, std::string_view name, float value);
    void push_touch(const TouchEvent& touch);
    void release_all(InputSource source);
    // What one source reports now, before the next frame takes it in (a recording reads it).
    bool reported_key(InputSource source, KeyCode key) const;
    float reported_axis(InputSource source, std::size_t axis) const;

    TouchControls& touch_controls() { return touch_controls_; }

    bool cursor_locked() const { return cursor_locked_; }
    void set_cursor_locked(bool locked) { cursor_locked_ = locked; }

    static bool is_axis_name(std::string_view name);

    void begin_frame() override;
    // A new scene starts with play open, until something of it shuts it.
    void before_scene_unload() override { play_enabled_ = true; }

private:
    static int axis_index(std::string_view name);
    static constexpr int source_count = static_cast<int>(InputSource::count);

    std::array<std::array<bool, key_code_count>, source_count> reported_keys_{};
    std::array<std::array<float, axis_names.size()>, source_count> reported_axes_{};
    std::vector<TouchEvent> pending_touches_;

    std::array<bool, key_code_count> held_{};
    std::array<bool, key_code_count> held_before_{};
    std::array<float, axis_names.size()> axes_{};
    std::vector<TouchEvent> touches_;
    TouchControls touch_controls_;
    bool cursor_locked_ = false;
    bool play_enabled_ = true;
    bool play_enabled_before_ = true;  // at the start of this frame
};

}  // namespace ho
