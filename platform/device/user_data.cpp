#include "platform/device/user_data.h"

#include "platform/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace ho {
namespace {

namespace fs = std::filesystem;

constexpr const char* data_name = "HollowOak";
constexpr const char* cache_name = "hollowoak";

// Relative values are to be ignored, as the XDG rules say: they would follow the working folder.
std::optional<fs::path> absolute_variable(const Environment& environment, const char* name) {
    const char* value = environment(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<fs::path> xdg_folder(const Environment& environment, const char* variable, const char* under_home) {
    if (auto folder = absolute_variable(environment, variable)) return folder;
    if (auto home = absolute_variable(environment, "HOME")) return *home / under_home;
    return std::nullopt;
}

#if defined(__ANDROID__) || defined(_WIN32) || defined(__APPLE__)
// These systems give each app its folder; SDL knows where.
std::optional<fs::path> system_app_folder() {
    char* folder = SDL_GetPrefPath("", data_name);
    if (!folder) return std::nullopt;
    fs::path path(folder);
    SDL_free(folder);
    return path;
}
#endif

}  // namespace

const char* system_environment(const char* name) { return std::getenv(name); }

UserFolders user_folders(const Environment& environment) {
#if defined(__ANDROID__) || defined(_WIN32) || defined(__APPLE__)
    (void)environment;
    auto app = system_app_folder();
    if (!app) return {};
    return {*app, *app / "cache"};
#else
    UserFolders folders;
    if (auto data = xdg_folder(environment, "XDG_DATA_HOME", ".local/share")) folders.data = *data / data_name;
    if (auto cache = xdg_folder(environment, "XDG_CACHE_HOME", ".cache")) folders.cache = *cache / cache_name;
    return folders;
#endif
}

fs::path executable_folder() {
    char* folder = SDL_GetBasePath();
    if (!folder) return {};
    fs::path path(folder);
    SDL_free(folder);
    return path;
}

bool make_usable_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path make_temporary_folder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "hollowoak-XXXXXX").string();
    if (!::mkdtemp(name.data())) {
        log_error("no temporary folder can be made under {}: {}", base.string(), std::generic_category().message(errno));
        return {};
    }
    return name;
}

fs::path saves_folder_after_moving_older(const fs::path& data, const std::string& store_name) {
    const fs::path older = data / data_name;
    std::error_code ec;
    if (fs::exists(data / store_name, ec) || !fs::is_regular_file(older / store_name, ec)) return data;

    // The store moves last: a move cut short leaves it behind, and the next start moves the rest,
    // leaving alone what already arrived.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(older, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path().filename());
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& f) { return f != store_name; });

    std::vector<fs::path> moved;
    for (const fs::path& file : files) {
        if (fs::exists(data / file, ec)) continue;
        fs::rename(older / file, data / file, ec);
        if (ec) {
            // A store apart from its journal would lose what the journal holds: what moved goes
            // back and play goes on from the older folder.
            log_error("the saves in {} could not be moved to {} ({}); using them where they are", older.string(),
                      data.string(), ec.message());
            for (const fs::path& back : moved) fs::rename(data / back, older / back, ec);
            return older;
        }
        moved.push_back(file);
    }
    fs::remove_all(older / "navmesh", ec);
    fs::remove(older, ec);  // only when nothing else is left in it
    log_info("saves moved from {} to {}", older.string(), data.string());
    return data;
}

}  // namespace ho
