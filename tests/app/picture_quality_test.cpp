// The player's picture quality becomes the renderer's samples and shadow map at start; a developer's
// --settings file, where it names them, still has the last word.

#include "app/runner.h"
#include "platform/core/world.h"
#include "platform/render/render_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Each case starts a fresh headless world from a stored preference and an optional settings file,
// then compares two of the renderer's quality fields with the expected numbers. The helper builds
// the run's folder, prepares the world and returns a copy of its quality, so the cases share no
// world or files.
ho::RenderQuality quality_at_start(const std::vector<std::pair<std::string, std::string>>& prefs,
                                   const std::string& settings_json = "") {
    const auto folder = std::filesystem::temp_directory_path() / ("hollowoak-quality-" + std::to_string(::getpid()));
    // The path is the same for each call in one process, so a store left by an earlier case must
    // go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    game::RunOptions options;
    options.headless = true;
    options.scene = "arena";
    options.content_dir = HO_CONTENT_DIR;
    options.prefs_file = (folder / "prefs.db").string();
    options.prefs = prefs;
    if (!settings_json.empty()) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // prepare_world runs.
        std::ofstream(folder / "settings.json") << settings_json;
        options.settings = (folder / "settings.json").string();
    }
    ho::RenderQuality quality;
    {
        ho::World world;
        // ASSERT_EQ would not compile here, as it returns without a value.
        EXPECT_EQ(game::prepare_world(world, options), 0);
        quality = world.service<ho::RenderSettings>().quality;
    }
    std::filesystem::remove_all(folder);
    return quality;
}

TEST(PictureQuality, TheStoredChoiceSetsSamplesAndShadowsUnlessTheSettingsFileDoes) {
    struct Case {
        const char* quality;  // stored, or empty for none
        const char* settings;
        int samples;
        int shadow_map;
    };
    // Settings override field by field: stored "0" gives 0 and 1024, and msaa_samples 8 makes that
    // 8 and 1024.
    const Case cases[] = {
        {"", "", 4, 2048},  // a desktop starts high
        {"2", "", 4, 2048},
        {"1", "", 2, 2048},
        {"0", "", 0, 1024},
        {"0", R"({"render": {"msaa_samples": 8}})", 8, 1024},
        {"2", R"({"render": {"shadow_map_size": 512}})", 4, 512},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> prefs;
        if (*c.quality) prefs.emplace_back("quality", c.quality);
        const ho::RenderQuality q = quality_at_start(prefs, c.settings);
        EXPECT_EQ(q.msaa_samples, c.samples) << "quality " << c.quality << " " << c.settings;
        EXPECT_EQ(q.shadow_map_size, c.shadow_map) << "quality " << c.quality << " " << c.settings;
    }
}

}  // namespace
