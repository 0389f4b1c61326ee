#pragma once
// The headless script: one command a line, driving the game as a player would.
//
//   <frame> press <Class>.<operation> [arg]   click the first active, interactable button bound to it
//   <frame> hold <KeyCode>                     held from this frame on
//   <frame> release <KeyCode>
//   <frame> axis <name> <value>                an axis held at value (0 releases it); a name with a
//                                              space as it is or in quotes: axis Mouse X 1
//   <frame> touch <x> <y> down|move|up [finger] a raw touch in reference pixels (finger 0 unless given)
//   <frame> background | foreground            the app leaves or returns to the foreground
//   <frame> offline | online                   internet reachability
//   <frame> pref <key> <value>                 stores a saved-progress key with its own type, as
//                                              --pref does; for tests of the store under play
//
// `#` starts a comment; frames count from 0 at process start.

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace game {

struct ScriptCommand {
    enum class Kind { press, hold, release, axis, touch, background, foreground, offline, online, pref };
    int frame = 0;
    int line = 0;
    Kind kind = Kind::press;
    std::string class_name;  // press
    std::string operation;   // press
    std::optional<std::string> arg;
    ho::KeyCode key = ho::KeyCode::None;  // hold, release
    std::string axis;                     // axis
    float value = 0.0f;                   // axis
    ho::TouchEvent touch;                 // touch
    std::string pref_key;                 // pref
    ho::PrefValue pref_value;             // pref
};

struct Script {
    std::string file_name;
    std::vector<ScriptCommand> commands;  // in frame order, file order within a frame
};

struct ScriptError {
    std::string message;  // "<file>:<line>: what is wrong"
};

// With `last_line_may_be_cut`, a last line that has no newline and does not read is left out with
// one warning instead of refusing the script: the end of a recording whose run was killed.
std::variant<Script, ScriptError> parse_script(std::string_view text, std::string_view file_name,
                                               bool last_line_may_be_cut = false);
// A script file, whose last line may be cut.
std::variant<Script, ScriptError> read_script_file(const std::string& path);

// Feeds a script into a running world, frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(Script script) : script_(std::move(script)) {}

    // Applies every command of `frame`; before the frame samples its input. Returns an error (the
    // run must stop with exit code 2) when a press finds no button.
    std::optional<ScriptError> apply(ho::World& world, int frame);

private:
    Script script_;
    std::size_t next_ = 0;
};

}  // namespace game
