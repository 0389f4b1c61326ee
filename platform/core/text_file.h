#pragma once
// Whole-file reads of authored data and of files named on the command line.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace ho {

// Far above any scene, script or settings file the game writes or ships (a recorded hour of play
// is a few megabytes), and low enough that a device or a runaway file cannot exhaust memory.
inline constexpr std::size_t max_text_file_bytes = std::size_t{64} << 20;

// The file's bytes, or nothing with `why` telling what stood in the way: a folder, a file that cannot
// be opened, or one longer than `max_bytes` (a device such as /dev/zero never ends).
std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string& why,
                                          std::size_t max_bytes = max_text_file_bytes);

}  // namespace ho
