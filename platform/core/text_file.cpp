/*
 * Reads a whole file into a string in 64 KB pieces, and gives up with a reason in `why` when the
 * path is a folder, cannot be opened or read, or outgrows the limit.
 */
#include "platform/core/text_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace ho {

std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string& why, std::size_t max_bytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        why = "is a folder, not a file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // Read in pieces rather than by the size the file claims: devices and pipes claim none.
    std::string text;
    char piece[1 << 16];
    // The last piece is usually short: read() then fails, but gcount() still tells how many bytes
    // arrived.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        // text never grows past max_bytes, so this subtraction cannot wrap.
        if (static_cast<std::size_t>(in.gcount()) > max_bytes - text.size()) {
            why = fmt::format("is longer than {} MB, more than any file the game reads", max_bytes >> 20);
            return std::nullopt;
        }
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        why = "could not be read to the end";
        return std::nullopt;
    }
    return text;
}

}  // namespace ho
