#pragma once
// A preference file we cannot read is set aside rather than deleted: the player's settings may
// still be recoverable by hand, and a bug in our own reading must never cost them their data.

#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

namespace ho {

// `<file>.damaged-YYYYMMDD-HHMMSS`, with `-2`, `-3`... appended when that name (or one of its
// side files) is already taken.
std::filesystem::path damaged_copy_name(const std::filesystem::path& file, const std::tm& when);

// Moves the file and its -wal/-shm side files to a free damaged-copy name. Returns the new path
// of the main file, or nothing (with `error` set) when it could not be moved; the file is then
// left where it was.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file, std::error_code& error);

// SQLite keeps part of a database beside it; a copy is only complete with these.
std::filesystem::path side_file(const std::filesystem::path& file, const char* suffix);
inline constexpr const char* side_suffixes[] = {"-wal", "-shm"};

}  // namespace ho
