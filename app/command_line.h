#pragma once
// The command line:
//   hollowoak                      play in a window
//   hollowoak --headless --frames N [--fps 60] [--prefs FILE] [--pref KEY=VALUE]... [--scene 0|1|NAME]
//             [--level L] [--script FILE] [--dump] [--log FILE] [--settings FILE] [--screenshot FILE.png]
//             [--record FILE] [--autopilot] [--autopilot-loop] [--audio-out FILE.wav]

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace game {

struct RunOptions {
    bool headless = false;
    int frames = 0;  // 0: until the game quits (windowed play)
    int fps = 60;
    std::optional<std::string> prefs_file;
    std::vector<std::pair<std::string, std::string>> prefs;  // --pref KEY=VALUE, in order
    std::optional<std::string> scene;
    std::optional<int> level;
    std::optional<std::string> script;
    bool dump = false;
    std::optional<std::string> log_file;
    std::optional<std::string> settings;
    std::optional<std::string> screenshot;
    std::optional<std::string> record;
    std::optional<std::string> audio_out;
    bool autopilot = false;
    bool autopilot_loop = false;  // implies autopilot
    std::string content_dir;
};

// Exit code and message of a command line that cannot run (2 for a usage error, 0 for --help).
struct CommandLineExit {
    int code = 2;
    std::string message;
};

std::variant<RunOptions, CommandLineExit> parse_command_line(int argc, const char* const* argv);

}  // namespace game
