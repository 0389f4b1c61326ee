#pragma once
// Runs the game's executable as a player's shell would, capturing what it prints.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>

namespace test {

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::filesystem::path fresh_folder(const std::string& name) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("hollowoak-" + name + "-" + std::to_string(rd()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `args` is appended to the binary's path as a shell command line, `prefix` put before it (`env ...`);
// stdout and stderr are kept apart.
inline RunResult run_game(const std::string& args, const std::filesystem::path& folder, const std::string& prefix = "") {
    auto out_file = folder / "stdout.txt";
    auto err_file = folder / "stderr.txt";
    std::string command = prefix + " '" + HO_GAME_BINARY + "' " + args + " >'" + out_file.string() + "' 2>'" +
                          err_file.string() + "'";
    int status = std::system(command.c_str());
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    return result;
}

}  // namespace test
