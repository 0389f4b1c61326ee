/*
 * Turns the text of a script into a frame-ordered list of commands and plays that list into a
 * running world. Parsing cuts each line into words, reads the frame number and lets one reader per
 * verb fill in a command, so bad names, types and numbers are refused with file and line before
 * anything is played. Playback then walks the sorted list with a cursor that only moves forward,
 * handing each command to the input, the device, the preference store or a bound button. Only a
 * press can still fail at that point, since whether a button is bound and active depends on the
 * world at that frame.
 */
#include "app/script.h"

#include "app/input_recorder.h"
#include "platform/core/text_file.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/input/touch_controls.h"
#include "platform/prefs/prefs_service.h"
#include "platform/ui/button.h"
#include "shell/saved_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace game {
namespace {

// The words are views into `line`, so they are valid only while the script's text is; whatever a
// command keeps must be copied into a string. Counting '\r' as a blank lets files with Windows
// line ends read the same.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave `start` at the end of the line with nothing after it, and this
        // check keeps that from becoming an empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be the number: "12x" stops short of the end and "99999999999" is out of
// range, and both give nothing. A leading '+' is refused too, as from_chars does not take one.
std::optional<int> read_int(std::string_view word) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<float> read_float(std::string_view word) {
    float value = 0.0f;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads "inf" and "nan", so these need a check of their own; the clamps
    // further down would let a NaN through.
    if (ec != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An axis name is every word between "axis" and the value, so "Mouse X" needs no quotes; quotes
// around it are allowed too.
std::string axis_name(const std::vector<std::string_view>& w) {
    std::string name;
    // Starts after the frame and the verb and stops before the last word, which is the value: `10
    // axis Mouse X 1` joins words 2 and 3 into "Mouse X". Several blanks between the words become
    // one.
    for (std::size_t i = 2; i + 1 < w.size(); ++i) {
        if (!name.empty()) name += ' ';
        name += w[i];
    }
    // The length check keeps a lone quote, which is both front and back, from being taken for a
    // pair.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
}

// As far as a stick can push, or for the camera's axes as far as a finger's drag across the whole
// screen moves it (a recorded mouse or drag must replay as it was): a script's 3e38 must not reach
// the camera as one.
float clamped_axis(std::string_view name, float value) {
    const bool camera = name == "Mouse X" || name == "Mouse Y";
    // The reach is at least 1 even if the layout's drag scale is small, so a camera axis never has
    // less range than a stick.
    const float reach = camera ? std::max(1.0f, ho::TouchLayout{}.drag_scale * ho::TouchEvent::screen_width) : 1.0f;
    return std::clamp(value, -reach, reach);
}

// A finger cannot touch outside the screen.
ho::TouchEvent on_screen(float x, float y) {
    // Sets the position only; finger and phase keep their defaults, and the caller fills them in
    // afterwards.
    ho::TouchEvent touch;
    touch.x = std::clamp(x, 0.0f, ho::TouchEvent::screen_width);
    touch.y = std::clamp(y, 0.0f, ho::TouchEvent::screen_height);
    return touch;
}

// Editors may start a UTF-8 file with a byte order mark; it is no part of the first line.
std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    // On a text shorter than the mark, substr gives what there is, so the comparison fails and
    // even an empty text comes back unchanged.
    return text.substr(0, mark.size()) == mark ? text.substr(mark.size()) : text;
}

// `<frame> pref <key> <value>`: only the game's own keys, each with its own type.
std::optional<std::string> read_pref(const std::vector<std::string_view>& w, ScriptCommand& cmd) {
    // Four words in all: the frame, the verb, the key and the value.
    if (w.size() != 4) return std::string("'pref' takes a key and a value");
    auto type = key_type(w[2]);
    if (!type) return fmt::format("the game keeps no key '{}'", w[2]);
    cmd.kind = ScriptCommand::Kind::pref;
    cmd.pref_key = std::string(w[2]);
    if (*type == KeyType::integer) {
        auto value = read_int(w[3]);
        if (!value) return fmt::format("{} holds a whole number, not '{}'", w[2], w[3]);
        cmd.pref_value = ho::PrefValue::of_int(*value);
    } else {
        // A whole number is fine here: "3" for a float key is stored as the float 3, so the type
        // follows the key and not how the value was written.
        auto value = read_float(w[3]);
        if (!value) return fmt::format("{} holds a number, not '{}'", w[2], w[3]);
        cmd.pref_value = ho::PrefValue::of_float(*value);
    }
    return std::nullopt;
}

// Reads the words after the frame number into `cmd`; returns what is wrong, or nothing.
std::optional<std::string> read_command(const std::vector<std::string_view>& w, ScriptCommand& cmd) {
    using Kind = ScriptCommand::Kind;
    // The caller has made sure there are at least two words; each branch checks the count again
    // before it reads further.
    std::string_view verb = w[1];
    // Gives an error when the count is wrong and nothing when it is right, hence the `if (auto e =
    // ...) return e` at its uses. The 2 stands for the frame and the verb: `5 hold Space` has
    // three words, which is arity 1.
    auto arity = [&](std::size_t n) -> std::optional<std::string> {
        if (w.size() != n + 2) return fmt::format("'{}' takes {} word{} after it", verb, n, n == 1 ? "" : "s");
        return std::nullopt;
    };
    if (verb == "press") {
        if (w.size() != 3 && w.size() != 4) return std::string("'press' takes Class.operation and an optional argument");
        std::string_view target = w[2];
        std::size_t dot = target.find('.');
        // Refuses a target with no dot, or with nothing before or after it. The first dot splits,
        // so "A.b.c" means operation "b.c" of class "A".
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == target.size())
            return fmt::format("'{}' is not Class.operation", target);
        cmd.kind = Kind::press;
        cmd.class_name = std::string(target.substr(0, dot));
        cmd.operation = std::string(target.substr(dot + 1));
        // Looking up class and operation while parsing reports a misspelt name at once, not when
        // the run reaches that frame.
        const ho::ClassInfo* info = ho::Registry::global().find(cmd.class_name);
        if (!info) return fmt::format("no component class '{}'", cmd.class_name);
        const ho::OperationInfo* op = info->operation(cmd.operation);
        if (!op) return fmt::format("{} has no operation '{}'", cmd.class_name, cmd.operation);
        if (w.size() == 4) {
            auto parsed = ho::parse_op_arg(op->arg, w[3]);
            if (!parsed) return fmt::format("{}.{} takes {}, not '{}'", cmd.class_name, cmd.operation, ho::to_string(op->arg), w[3]);
            // Keeps the parsed argument written back as text, not the word as typed. Without an
            // argument `cmd.arg` stays empty, which differs from an empty text.
            cmd.arg = ho::op_arg_text(*parsed);
        }
        return std::nullopt;
    }
    if (verb == "hold" || verb == "release") {
        if (auto e = arity(1)) return e;
        auto key = ho::key_code_from_name(w[2]);
        if (!key) return fmt::format("no key code '{}'", w[2]);
        cmd.kind = verb == "hold" ? Kind::hold : Kind::release;
        cmd.key = *key;
        return std::nullopt;
    }
    if (verb == "axis") {
        if (w.size() < 4) return std::string("'axis' takes a name and a value");
        const std::string name = axis_name(w);
        if (!ho::Input::is_axis_name(name)) return fmt::format("no axis '{}'", name);
        auto value = read_float(w.back());
        if (!value) return fmt::format("'{}' is not a number", w.back());
        cmd.kind = Kind::axis;
        cmd.axis = name;
        cmd.value = clamped_axis(name, *value);
        return std::nullopt;
    }
    if (verb == "touch") {
        // Six words means a finger number was given; otherwise exactly three words must follow the
        // verb.
        if (w.size() == 6) {
            // A second finger down at the same time is told apart by its number.
            auto finger = read_int(w[5]);
            if (!finger || *finger < 0) return fmt::format("'{}' is not a finger number", w[5]);
            cmd.touch.finger = *finger;
        } else if (auto e = arity(3)) {
            return e;
        }
        auto x = read_float(w[2]);
        auto y = read_float(w[3]);
        if (!x || !y) return std::string("a touch needs two numbers, x and y");
        cmd.kind = Kind::touch;
        // on_screen returns a new touch, so assigning it would reset the finger read above; it is
        // saved here and put back after.
        const int finger = cmd.touch.finger;
        cmd.touch = on_screen(*x, *y);
        cmd.touch.finger = finger;
        if (w[4] == "down")
            cmd.touch.phase = ho::TouchPhase::down;
        else if (w[4] == "move")
            cmd.touch.phase = ho::TouchPhase::move;
        else if (w[4] == "up")
            cmd.touch.phase = ho::TouchPhase::up;
        else
            return fmt::format("a touch is down, move or up, not '{}'", w[4]);
        return std::nullopt;
    }
    if (verb == "pref") return read_pref(w, cmd);
    static const std::pair<std::string_view, Kind> bare[] = {
        {"background", Kind::background}, {"foreground", Kind::foreground},
        {"offline", Kind::offline},       {"online", Kind::online},
    };
    // These verbs take nothing after them, so `5 offline now` is refused and not read as `5
    // offline`.
    for (const auto& [name, kind] : bare) {
        if (verb != name) continue;
        if (auto e = arity(0)) return e;
        cmd.kind = kind;
        return std::nullopt;
    }
    return fmt::format("unknown command '{}'", verb);
}

}  // namespace

// Stops at the first bad line and returns its error alone; commands read before it are dropped. An
// empty text, or one of comments only, gives a script with no commands.
std::variant<Script, ScriptError> parse_script(std::string_view text, std::string_view file_name) {
    Script script;
    script.file_name = std::string(file_name);
    text = without_byte_order_mark(text);
    int line_number = 0;
    std::size_t pos = 0;
    // `pos` ends one past the size, which is what stops the loop. For "a\nb", size 3, it goes 0,
    // 2, 4. With `<=` a text ending in a newline gets one more, empty line, which is skipped
    // below.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so that errors name the line an
        // editor shows.
        ++line_number;
        // Cuts at the first '#' wherever it stands, inside quotes as well.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto words = split_words(line);
        if (words.empty()) continue;
        auto fail = [&](const std::string& why) {
            return ScriptError{fmt::format("{}:{}: {}", file_name, line_number, why)};
        };
        auto frame = read_int(words[0]);
        if (!frame || *frame < 0) return fail(fmt::format("'{}' is not a frame number", words[0]));
        // read_command takes the second word without looking, so this check must come before it.
        if (words.size() < 2) return fail("a frame number needs a command after it");
        ScriptCommand cmd;
        cmd.frame = *frame;
        cmd.line = line_number;
        if (auto why = read_command(words, cmd)) return fail(*why);
        script.commands.push_back(std::move(cmd));
    }
    // The sort must be stable: a hold and a release of one key on the same frame would otherwise
    // be free to swap, leaving the key down. Playback also relies on this order, as it stops at
    // the first command of a later frame.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    return script;
}

// A file that cannot be read gives an error with the path and the reason but no line number;
// errors in its text carry the line.
std::variant<Script, ScriptError> read_script_file(const std::string& path) {
    std::string why;
    auto text = ho::read_text_file(path, why);
    if (!text) return ScriptError{fmt::format("{}: the script {}", path, why)};
    return parse_script(*text, path);
}

// Call it with frames that do not go back. Commands of skipped frames are caught up: after frame
// 9, a call with 12 also plays those of 10 and 11, in order.
std::optional<ScriptError> ScriptPlayer::apply(ho::World& world, int frame) {
    using Kind = ScriptCommand::Kind;
    auto& input = world.service<ho::Input>();
    auto& device = world.service<ho::Device>();
    while (next_ < script_.commands.size() && script_.commands[next_].frame <= frame) {
        // The cursor moves on before the command runs, so a failed press is not tried again by a
        // later call; the commands after it on the same frame are left unplayed.
        const ScriptCommand& cmd = script_.commands[next_++];
        switch (cmd.kind) {
            case Kind::press: {
                if (!press_bound_button(world, cmd.class_name, cmd.operation, cmd.arg))
                    return ScriptError{fmt::format("{}:{}: frame {}: no active, interactable button is bound to {}.{}{}",
                                                   script_.file_name, cmd.line, frame, cmd.class_name,
                                                   cmd.operation, cmd.arg ? " " + *cmd.arg : std::string())};
                break;
            }
            case Kind::hold: input.set_key(ho::InputSource::script, cmd.key, true); break;
            case Kind::release: input.set_key(ho::InputSource::script, cmd.key, false); break;
            case Kind::axis: input.set_axis(ho::InputSource::script, cmd.axis, cmd.value); break;
            case Kind::touch: input.push_touch(cmd.touch); break;
            case Kind::background: device.set_in_background(true); break;
            case Kind::foreground: device.set_in_background(false); break;
            case Kind::offline: device.force_reachability(ho::Reachability::not_reachable); break;
            case Kind::online: device.force_reachability(ho::Reachability::local_network); break;
            case Kind::pref: {
                ho::PrefStore& store = ho::prefs(world);
                // The parser chose the type from the key and makes only integers and floats, so
                // two branches cover all values.
                if (cmd.pref_value.is_int())
                    store.set_int(cmd.pref_key, cmd.pref_value.i);
                else
                    store.set_float(cmd.pref_key, cmd.pref_value.f);
                break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace game
