// The settings file as a tester hands it over: a value that cannot be read names its key, and values
// of the wrong type or out of range are told apart from the defaults by a warning naming the key.

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Each row gets a world of its own holding one known value, so a refused file can be seen to leave
// that value alone.
TEST(Settings, AValueThatCannotBeReadIsNamedByItsKeyAndTheReason) {
    struct Case {
        const char* text;
        const char* names;  // a part of the one error line
    };
    // The first two rows load the same text and look for two parts of its message, the key and the
    // reason.
    const Case cases[] = {
        {R"({"ads": {"primary": {"latency": 1e400}}})", "ads.primary.latency cannot be read"},
        {R"({"ads": {"primary": {"latency": 1e400}}})", "number overflow"},
        {R"({"render": {"msaa_samples": 4,, "x": 1}})", "render.msaa_samples cannot be read"},
        {R"({"device": )", "device cannot be read"},
        {R"([1, 2])", "is not a JSON object"},
    };
    // The process id keeps test processes running side by side from overwriting each other's file.
    const auto file = std::filesystem::temp_directory_path() / ("ho-settings-" + std::to_string(::getpid()) + ".json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before load_file opens the file.
        std::ofstream(file, std::ios::trunc) << c.text;
        ho::World world;
        auto& settings = world.service<ho::Settings>();
        settings.set_data({{"device", {{"offline", true}}}});
        ho::LogCapture log;
        EXPECT_FALSE(settings.load_file(file));
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains(c.names)) << testing::PrintToString(log.texts());
        EXPECT_TRUE(settings.get_bool("device.offline", false)) << "the settings stay as they were";
    }
    std::filesystem::remove(file);
}

TEST(Settings, AValueOfTheWrongTypeOrOutOfRangeIsOneWarningNamingTheKey) {
    struct Case {
        nlohmann::json value;
        double used;
        const char* says;  // empty: no warning
    };
    // A number out of range goes to the nearer bound, 64 to 16 and -3 to 0, while a value of
    // another type gives the fallback of 4. true is not taken as 1, nor [8] as its one element.
    const Case cases[] = {
        {8, 8.0, ""},
        {64, 16.0, "render.msaa_samples is 64; 16 is used"},
        {-3, 0.0, "render.msaa_samples is -3; 0 is used"},
        {"four", 4.0, "render.msaa_samples is \"four\", not a number; 4 is used"},
        {true, 4.0, "render.msaa_samples is true, not a number"},
        {nlohmann::json::array({8}), 4.0, "render.msaa_samples is [8], not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        ho::World world;
        auto& settings = world.service<ho::Settings>();
        settings.set_data({{"render", {{"msaa_samples", c.value}}}});
        ho::LogCapture log;
        // Read three times to show that the same bad value is reported once, not at each read; for
        // 8 no line at all is expected.
        for (int read = 0; read < 3; ++read) EXPECT_EQ(settings.number_within("render.msaa_samples", 4.0, 0.0, 16.0), c.used);
        EXPECT_EQ(log.lines().size(), *c.says ? 1u : 0u) << testing::PrintToString(log.texts());
        if (*c.says) {
            EXPECT_TRUE(log.contains(c.says)) << testing::PrintToString(log.texts());
        }
    }
}

}  // namespace
