/*
 * Reads a whole file in binary mode, so line endings arrive as stored, and reports a failure as a
 * phrase that reads on after the file's name.
 */
#include "platform/content/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ho {

std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string& why) {
    std::error_code ec;
    // With the error_code overload a failed check throws nothing and falls through to the open.
    if (std::filesystem::is_directory(file, ec)) {
        why = "is a folder, not a file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "could not be read to the end";
        return std::nullopt;
    }
    return text;
}

}  // namespace ho
