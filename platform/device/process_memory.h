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

// Blocks of 128 KiB and more (a scene's mesh arrays, the navigation bake's fields) taken straight from
// the system and given straight back when freed. The C library otherwise raises that bound each time
// such a block is freed, up to 32 MiB, and carves the later ones from its arenas, one a thread, which
// keep their pages: scene after scene, the generator's threads left each arena holding more, and a
// run's peak grew by a seventh over its first ten levels. Called once, before anything is allocated
// in earnest.
void return_large_blocks_to_the_system();

// The figures from the text of a process status file (lines "VmHWM:   1234 kB" and "VmRSS: ..."); none
// when either is missing or unreadable.
std::optional<ProcessMemory> parse_process_status(std::string_view status);

}  // namespace ho
