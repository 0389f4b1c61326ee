/*
 * Checks the parsing of process status text against fixed samples, then reads the running process
 * itself, where only relations between the numbers can be asserted. The parser yields both values
 * or nothing, so a sample lacking a usable peak expects no result even when its resident line is
 * good.
 */
#include "platform/device/process_memory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ProcessMemory, ReadsThePeakAndTheResidentFromTheStatusText) {
    struct Case {
        const char* name;
        std::string status;
        std::optional<std::int64_t> peak, resident;
    };
    const Case cases[] = {
        {"as the kernel writes it", "Name:\thollowoak\nVmPeak:\t  912340 kB\nVmHWM:\t  133968 kB\nVmRSS:\t  120004 kB\n",
         133968, 120004},
        {"the last line without its newline", "VmRSS:\t 7 kB\nVmHWM:\t 9 kB", 9, 7},
        {"no high-water mark", "VmRSS:\t  120004 kB\n", std::nullopt, std::nullopt},
        {"a number that is not one", "VmHWM:\t  lots kB\nVmRSS:\t 1 kB\n", std::nullopt, std::nullopt},
        {"no unit", "VmHWM:\t 12\nVmRSS:\t 1 kB\n", std::nullopt, std::nullopt},
        {"a field that only starts the same", "VmHWMx:\t 5 kB\nVmRSS:\t 1 kB\n", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = ho::parse_process_status(c.status);
        // The assertion ends the test on a mismatch, so the dereferences of c.peak below run only
        // when the case holds values. In the first case the peak is 133968 from VmHWM, not the
        // larger VmPeak.
        ASSERT_EQ(memory.has_value(), c.peak.has_value());
        if (!memory) continue;
        EXPECT_EQ(memory->peak_kb, *c.peak);
        EXPECT_EQ(memory->resident_kb, *c.resident);
    }
}

TEST(ProcessMemory, ThisProcessHoldsSomeAndNeverMoreThanItsPeak) {
    auto memory = ho::process_memory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(memory->resident_kb, 0);
    EXPECT_LE(memory->resident_kb, memory->peak_kb);
}

}  // namespace
