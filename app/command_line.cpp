/*
 * Turns the arguments into either the run's options or an exit code with the text to show, leaving
 * the printing and the exit to the caller. CLI11 fills the options and checks single values;
 * afterwards the content folder gets its default, the KEY=VALUE entries are split, and the rules
 * spanning several options are applied. The first fault found is the one returned, and faults give
 * code 2.
 */
#include "app/command_line.h"

#include "app/install_layout.h"
#include "app/store_place.h"
#include "platform/core/time.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cmath>
#include <sstream>

namespace game {
namespace {

// A frame longer than the world's longest step would run slower than asked, so slower rates are refused.
const int lowest_fps = static_cast<int>(std::ceil(1.0f / ho::Time::maximum_delta_time));

// An unset prefs_file passes; only one that is set and empty is refused.
std::optional<CommandLineExit> check_files(const RunOptions& options) {
    if (options.prefs_file && options.prefs_file->empty())
        return CommandLineExit{2, "--prefs: give the store's file; an empty name would keep nothing\n"};
    return std::nullopt;
}

// The options are listed here as plain text, so adding or renaming one in the parser leaves this
// sentence unchanged. It is built on every parse, not just for the help.
std::string store_footer() {
    return "With no --prefs, a plain windowed start keeps the player's progress in " + describe_player_store() +
           "; a run with --headless, --script, --autopilot, --autopilot-loop, --level, --pref, --frames or "
           "--screenshot uses a fresh store in a temporary folder, removed at its end.";
}

}  // namespace

// The parser writes straight into options through references, so a field whose option is not given
// keeps its RunOptions default.
std::variant<RunOptions, CommandLineExit> parse_command_line(int argc, const char* const* argv) {
    RunOptions options;
    std::vector<std::string> prefs;

    CLI::App app{"Hollow Oak: a squirrel's life in the woodland", "hollowoak"};
    app.set_version_flag("--version", std::string("hollowoak ") + HO_VERSION, "print the game's version and exit");
    app.footer(store_footer());
    app.add_flag("--headless", options.headless, "run without a window, audio device or display");
    app.add_option("--frames", options.frames, "run frames 0 to N-1, then stop")->check(CLI::Range(1, INT_MAX));
    app.add_option("--fps", options.fps, "frames per second of game time in headless mode")->check(CLI::Range(lowest_fps, 1000));
    app.add_option("--prefs", options.prefs_file, "the preference store's file (see below for where it is otherwise)");
    // Gathered as raw text in a vector, so several entries can be given; they are split once
    // parsing has succeeded.
    app.add_option("--pref", prefs, "store KEY=VALUE before the first frame, with the key's own type");
    app.add_option("--scene", options.scene, "start in this scene (0, 1 or a name) instead of the menu");
    app.add_option("--level", options.level, "store \"levelload\" = L before the first frame")->check(CLI::Range(0, 9));
    app.add_option("--script", options.script, "a headless script of input and presses");
    app.add_flag("--dump", options.dump, "print the game's state as JSON at exit");
    app.add_option("--log", options.log_file, "also write the log to this file");
    app.add_option("--settings", options.settings, "settings file for the engine's services");
    app.add_option("--screenshot", options.screenshot, "render the last frame and save it as a PNG");
    app.add_option("--record", options.record, "write the run's input as a script that --script replays");
    app.add_option("--audio-out", options.audio_out,
                   "write the mix to this WAV file in game time (one frame's sound a frame) instead of a device");
    app.add_flag("--autopilot", options.autopilot, "play the staged level through the player's controls");
    app.add_flag("--autopilot-loop", options.autopilot_loop,
                 "the autopilot plays on, level after level, through NEXT, RESTART and the menu");
    // The check covers only a folder given by hand; the default is filled in after parsing and
    // does not pass through it.
    app.add_option("--content", options.content_dir,
                   "the authored content folder (found beside the installed game, else in the source folder)")
        ->check(CLI::ExistingDirectory);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with code 0. app.exit writes into these two
        // streams, so the text can be handed back, and the library's various error codes all
        // become 2: --frames 0 fails its range and ends that way.
        std::ostringstream out, err;
        int code = app.exit(e, out, err);
        std::string message = out.str() + err.str();
        return CommandLineExit{code == 0 ? 0 : 2, message};
    }

    if (options.content_dir.empty()) options.content_dir = default_content_folder().string();
    for (const auto& entry : prefs) {
        std::size_t eq = entry.find('=');
        // Only the first equals sign splits, so "name=a=b" stores "a=b" and "name=" stores an
        // empty value. "name" and "=5" are refused for want of a separator or a key.
        if (eq == std::string::npos || eq == 0)
            return CommandLineExit{2, "--pref " + entry + ": write KEY=VALUE\n"};
        options.prefs.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    if (auto exit = check_files(options)) return *exit;
    // The range on --frames starts at 1, so a count of 0 or less here means the option was not
    // given.
    if (options.headless && options.frames <= 0)
        return CommandLineExit{2, "--headless needs --frames N: a headless run has a fixed length\n"};
    return options;
}

}  // namespace game
