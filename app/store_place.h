#pragma once
// Where a run keeps the preference store, the consent answer beside it and the navigation cache.
//
// Only a plain windowed start opens the player's own store (in the data folder, its navigation
// cache in the cache folder). A developer's run (headless, scripted, piloted, started at a level,
// with stored values or a fixed length) that names no --prefs gets a fresh store in a temporary
// folder of its own, removed at its end, so trying the game from the command line never changes a
// player's progress. A run that names its --prefs keeps the cache beside that store.

#include "app/command_line.h"
#include "platform/device/user_data.h"

#include <filesystem>
#include <string>

namespace game {

struct StorePlace {
    std::filesystem::path store_file;
    std::filesystem::path nav_cache;  // empty: every mesh is baked
    // A folder made for this run alone, removed when it ends; empty when there is none.
    std::filesystem::path scratch;
};

inline constexpr const char* store_file_name = "prefs.db";

bool is_developer_run(const RunOptions& options);

// Decides the place and makes its folders; logs one line when the store is not where a player's
// would be (a fresh one for this run, or no usable home folder).
StorePlace choose_store_place(const RunOptions& options, const ho::Environment& environment = ho::system_environment);

// The player's store as --help names it.
std::string describe_player_store(const ho::Environment& environment = ho::system_environment);

// Removes a run's scratch folder when the run is over.
class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path folder_;
};

}  // namespace game
