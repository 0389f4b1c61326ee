#pragma once
// The options of a headless run of the level scene with level `levelload` staged, on a store file of
// its own in the temporary folder, for tests that prepare the world in their own process.

#include "app/command_line.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace test {

inline std::filesystem::path level_store(const std::string& name, int levelload) {
    return std::filesystem::temp_directory_path() /
           ("hollowoak-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(levelload) + ".db");
}

inline game::RunOptions level_options(int levelload, const std::filesystem::path& store) {
    game::RunOptions options;
    options.headless = true;
    options.scene = "1";
    options.level = levelload;
    options.content_dir = HO_CONTENT_DIR;
    options.prefs_file = store.string();
    return options;
}

inline void remove_store(const std::filesystem::path& store) {
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + end);
}

}  // namespace test
