#include "app/store_place.h"

#include "platform/core/log.h"

namespace game {
namespace {

namespace fs = std::filesystem;

fs::path usable_cache(const ho::UserFolders& folders) {
    if (folders.cache && ho::make_usable_folder(*folders.cache / "navmesh")) return *folders.cache / "navmesh";
    return {};
}

StorePlace fresh_store() {
    StorePlace place;
    place.scratch = ho::make_temporary_folder();
    if (place.scratch.empty()) return place;
    place.store_file = place.scratch / store_file_name;
    // Sealed with the store: a developer's run leaves nothing of its own in the user's folders.
    place.nav_cache = place.scratch / "navmesh";
    ho::log_info("a fresh store for this run: {} (removed at its end; --prefs FILE keeps one)", place.store_file.string());
    return place;
}

StorePlace player_store(const ho::Environment& environment) {
    const ho::UserFolders folders = ho::user_folders(environment);
    StorePlace place;
    if (folders.data && ho::make_usable_folder(*folders.data)) {
        place.store_file = ho::saves_folder_after_moving_older(*folders.data, store_file_name) / store_file_name;
        place.nav_cache = usable_cache(folders);
        return place;
    }
    // Never the working folder: it is wherever the game happened to be started from.
    const fs::path folder = ho::make_temporary_folder();
    if (folder.empty()) {
        ho::log_warning("no usable home folder for saves, nor a temporary one: this run's progress is not kept");
        return place;
    }
    ho::log_warning("no usable home folder for saves (HOME and XDG_DATA_HOME name none that can be written); "
                    "this run's progress is kept in {} only",
                    folder.string());
    place.store_file = folder / store_file_name;
    place.nav_cache = folder / "navmesh";
    return place;
}

}  // namespace

bool is_developer_run(const RunOptions& o) {
    return o.headless || o.script || o.autopilot || o.autopilot_loop || o.level || !o.prefs.empty() || o.frames > 0 ||
           o.screenshot;
}

StorePlace choose_store_place(const RunOptions& options, const ho::Environment& environment) {
    if (options.prefs_file) {
        // A store of the caller's choosing keeps its cache beside it: runs with stores of their own
        // (the tests, side by side) never share a cache folder.
        StorePlace place;
        place.store_file = *options.prefs_file;
        place.nav_cache = place.store_file.parent_path() / "navmesh";
        return place;
    }
    if (is_developer_run(options)) return fresh_store();
    return player_store(environment);
}

std::string describe_player_store(const ho::Environment& environment) {
    const ho::UserFolders folders = ho::user_folders(environment);
    if (!folders.data) return "a temporary folder (no home folder is set)";
    return (*folders.data / store_file_name).string();
}

ScratchFolder::~ScratchFolder() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

}  // namespace game
