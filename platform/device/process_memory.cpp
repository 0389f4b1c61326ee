/*
 * Reads the process's memory figures from the text of /proc/self/status. process_memory fetches
 * the text, parse_process_status asks field_kb for each of two fields, and one that is absent or
 * malformed travels back up as an empty optional. Apart from that, one function adjusts glibc's
 * allocator and does nothing under other C libraries.
 */
#include "platform/device/process_memory.h"

#include "platform/core/log.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ho {
namespace {

// The kilobytes on the line that starts with `field`, or none.
std::optional<std::int64_t> field_kb(std::string_view status, std::string_view field) {
    for (std::size_t at = 0; at < status.size();) {
        std::size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        std::string_view line = status.substr(at, end - at);
        // Moves past the newline before any test, so the continue below goes on to the next line.
        // After a last line without a newline, at is size + 1 and the loop ends.
        at = end + 1;
        if (line.substr(0, field.size()) != field) continue;
        line.remove_prefix(field.size());
        const std::size_t digits = line.find_first_not_of(" \t");
        if (digits == std::string_view::npos) return std::nullopt;
        const char* end_of_line = line.data() + line.size();
        std::int64_t kb = 0;
        auto [stop, ec] = std::from_chars(line.data() + digits, end_of_line, kb);
        // stop points just behind the digits: for "VmRSS:  5678 kB" kb is 5678 and " kB" is left
        // to search for the unit.
        const bool in_kb = std::string_view(stop, static_cast<std::size_t>(end_of_line - stop)).find("kB") != std::string_view::npos;
        if (ec != std::errc{} || kb < 0 || !in_kb) return std::nullopt;
        return kb;
    }
    return std::nullopt;
}

}  // namespace

void return_large_blocks_to_the_system() {
#if defined(__GLIBC__)
    // The library's own starting bound, held there: naming it turns off its sliding.
    constexpr int large_block = 128 * 1024;
    if (mallopt(M_MMAP_THRESHOLD, large_block) != 1)
        log_warning("memory: the allocator kept its own bound for large blocks");
#endif
}

std::optional<ProcessMemory> parse_process_status(std::string_view status) {
    auto peak = field_kb(status, "VmHWM:");
    auto resident = field_kb(status, "VmRSS:");
    if (!peak || !resident) return std::nullopt;
    return ProcessMemory{*peak, *resident};
}

std::optional<ProcessMemory> process_memory() {
    std::ifstream in("/proc/self/status");
    std::ostringstream text;
    // If the file did not open, text stays empty and the parse below gives none.
    text << in.rdbuf();
    auto memory = parse_process_status(text.str());
    static bool said = false;
    if (!memory && !said) {
        said = true;
        log_error("the system does not say how much memory the game holds (/proc/self/status)");
    }
    return memory;
}

}  // namespace ho
