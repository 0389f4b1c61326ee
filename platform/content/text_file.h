#pragma once
// Whole-file reads of authored data.

#include <filesystem>
#include <optional>
#include <string>

namespace ho {

// The file's bytes, or nothing with `why` telling what stood in the way.
std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string& why);

}  // namespace ho
