#pragma once
// Runs the game's executable as a player's shell would, capturing what it prints.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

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

// Starts the executable with `args` and returns at once with its process id (-1 when it cannot start);
// its output goes to the files named.
inline pid_t start_game(const std::vector<std::string>& args, const char* out_file = "/dev/null",
                        const char* err_file = "/dev/null") {
    std::vector<char*> argv{const_cast<char*>(HO_GAME_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, HO_GAME_BINARY, &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

}  // namespace test
