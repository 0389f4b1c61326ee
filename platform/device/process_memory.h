#pragma once
// How much memory this process holds, as the system counts it: the peak it has reached (the
// high-water mark) and what is resident now. A long run compares the two over time to tell a leak
// from a level's working set.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ho {

struct ProcessMemory {
    std::int64_t peak_kb = 0;      // the most that was ever resident at once
    std::int64_t resident_kb = 0;  // resident now
};

// This process's memory now; none where the system does not say (with one error line, the first time).
std::optional<ProcessMemory> process_memory();

// The figures from the text of a process status file (lines "VmHWM:   1234 kB" and "VmRSS: ..."); none
// when either is missing or unreadable.
std::optional<ProcessMemory> parse_process_status(std::string_view status);

}  // namespace ho
