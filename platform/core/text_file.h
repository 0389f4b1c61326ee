#pragma once
// Whole-file reads of authored data, of files named on the command line and of the game's own
// small files (the consent answer, the navigation cache).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace ho {

// Far above any scene, script or settings file the game writes or ships (a recorded hour of play
// is a few megabytes), and low enough that a device or a runaway file cannot exhaust memory.
inline constexpr std::size_t max_text_file_bytes = std::size_t{64} << 20;

// The file's bytes, or nothing with `why` telling what stood in the way: something that is not a
// plain file (a folder, a device such as /dev/zero, a FIFO, which is refused without waiting for a
// writer), a file that cannot be opened, or one longer than `max_bytes`.
std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string& why,
                                          std::size_t max_bytes = max_text_file_bytes);

// What `file` is, when it is there and not a plain file (a folder, a pipe, a device), as "is a pipe,
// not a file"; nothing for a plain file or none at all. For files opened by others than the reader
// above (the store's database), which must not open a pipe and wait on it.
std::optional<std::string> not_a_plain_file(const std::filesystem::path& file);

}  // namespace ho
