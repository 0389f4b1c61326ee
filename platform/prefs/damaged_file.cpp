/*
 * Sets a preference database aside, with its side files, under a time-stamped name found to be
 * free. move_aside renames the side files, then the main file, and tries to put the side files
 * back if a step fails. One suffix list drives both the name check and the moves, so the two cover
 * the same files.
 */
#include "platform/prefs/damaged_file.h"

#include <fmt/format.h>

#include <vector>

namespace ho {
namespace fs = std::filesystem;

fs::path side_file(const fs::path& file, const char* suffix) {
    // Extends the file name itself: prefs.db with -wal gives prefs.db-wal, not a new path
    // component.
    return fs::path(file.native() + suffix);
}

namespace {

bool name_taken(const fs::path& candidate) {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling link also counts as taken.
    if (fs::exists(fs::symlink_status(candidate, ignored))) return true;
    // A rename replaces an existing target, so a leftover side file would be lost even if the main
    // name were free.
    for (const char* suffix : side_suffixes)
        if (fs::exists(fs::symlink_status(side_file(candidate, suffix), ignored))) return true;
    return false;
}

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

}  // namespace

fs::path damaged_copy_name(const fs::path& file, const std::tm& when) {
    const std::string stem = fmt::format("{}.damaged-{:04}{:02}{:02}-{:02}{:02}{:02}", file.string(),
                                         when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                                         when.tm_min, when.tm_sec);
    fs::path candidate = stem;
    // The counter is added to stem, not to the last try, so names run -2, -3 and not -2-3.
    for (int counter = 2; name_taken(candidate); ++counter) candidate = fmt::format("{}-{}", stem, counter);
    return candidate;
}

// The caller must pass error in clear: with no side files present, nothing resets it before it
// decides whether the main file moves.
std::optional<fs::path> move_aside(const fs::path& file, std::error_code& error) {
    const fs::path copy = damaged_copy_name(file, local_now());
    // Side files go first: a -wal left behind would be replayed into the fresh database that
    // takes the original's place.
    std::vector<const char*> moved;
    for (const char* suffix : side_suffixes) {
        const fs::path side = side_file(file, suffix);
        // Kept apart from error, so an absent side file does not count as a failed move.
        std::error_code missing;
        if (!fs::exists(fs::symlink_status(side, missing))) continue;
        fs::rename(side, side_file(copy, suffix), error);
        if (error) break;
        moved.push_back(suffix);
    }
    if (!error) fs::rename(file, copy, error);
    if (!error) return copy;
    // Half a move would separate the database from its journal; put back what went.
    std::error_code ignored;
    // Failures here are dropped, so error still tells the caller what stopped the move.
    for (const char* suffix : moved) fs::rename(side_file(copy, suffix), side_file(file, suffix), ignored);
    return std::nullopt;
}

}  // namespace ho
