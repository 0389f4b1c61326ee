#pragma once
// Where the game keeps what belongs to this user: saves in the desktop's data folder, derived files
// (the baked navigation meshes) in its cache folder, as the XDG base directories name them on Linux
// and the system's own per-app folder elsewhere. Nothing here creates a folder or logs: the caller
// decides what a missing folder means for its run.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ho {

// Looks up an environment variable; null when unset. Tests pass their own table.
using Environment = std::function<const char*(const char*)>;
const char* system_environment(const char* name);

struct UserFolders {
    std::optional<std::filesystem::path> data;   // $XDG_DATA_HOME/HollowOak
    std::optional<std::filesystem::path> cache;  // $XDG_CACHE_HOME/hollowoak
};

// The folders the environment names; either is empty when neither its XDG variable nor HOME is
// an absolute path.
UserFolders user_folders(const Environment& environment = system_environment);

// The folder the running executable is in; empty when the system cannot say.
std::filesystem::path executable_folder();

// Makes `folder` (and its parents) when missing; false when it cannot be a writable folder.
bool make_usable_folder(const std::filesystem::path& folder);

// A new folder only this user can read, under the system's temporary folder, named
// "hollowoak-XXXXXX"; empty when none can be made.
std::filesystem::path make_temporary_folder();

// Earlier versions saved one folder deeper ("HollowOak/HollowOak"). When `data` holds no store yet,
// what they kept there moves up, so a player's progress follows the game; their navigation cache is
// dropped (the cache folder has its own). Returns the folder the store is in now: `data`, or the
// older one when the move failed (its files are put back; a store apart from its journal loses
// what the journal holds).
std::filesystem::path saves_folder_after_moving_older(const std::filesystem::path& data, const std::string& store_name);

}  // namespace ho
