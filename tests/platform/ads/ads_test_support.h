#pragma once
// A world with the advert services, their settings and the device, stepped at 60 frames a second.

#include "platform/ads/ad_services.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/button.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace ads_test {

class AdsWorld : public ::testing::Test {
protected:
    static constexpr double frame = 1.0 / 60.0;

    void SetUp() override {
        ho::Log::set_echo(false);
        world.create_empty_scene("ads test");
        world.service<ho::Device>();
        world.service<ho::Settings>();
        services = &ho::ad_services(world);
    }
    void TearDown() override {
        world.quit();
        ho::Log::set_echo(true);
    }

    // Settings as a --settings file would give them.
    void settings(const nlohmann::json& data) { world.service<ho::Settings>().set_data(data); }
    void offline() { world.service<ho::Device>().force_reachability(ho::Reachability::not_reachable); }
    void frames(int count) { world.run_frames(count, frame); }

    // Starts the primary network and waits until it is ready.
    void start_primary() {
        services->primary().initialize([](const ho::InitializationStatus&) {});
        for (int i = 0; i < 120 && !services->primary().initialized(); ++i) frames(1);
        ASSERT_TRUE(services->primary().initialized());
    }

    // The button a headless script's `press Class.operation` would click.
    bool press(const char* class_name, const char* operation) {
        ho::Button* button = ho::find_bound_button(world, class_name, operation);
        if (!button) return false;
        button->click();
        return true;
    }

    ho::LogCapture log;
    ho::World world;
    ho::AdServices* services = nullptr;
};

// A file of its own under the system's temporary folder, removed with its side files afterwards:
// those beside a store are named from its stem (the consent answer's ".consent.json" replaces ".db").
class TempFile {
public:
    explicit TempFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("ho-ads-" + std::to_string(::getpid()) + "-" + name)) {
        clean();
    }
    ~TempFile() { clean(); }
    const std::filesystem::path& path() const { return path_; }

private:
    void clean() {
        std::error_code ignored;
        const auto folder = path_.parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.path().filename().string().rfind(path_.stem().string(), 0) == 0)
                std::filesystem::remove(entry.path(), ignored);
    }
    std::filesystem::path path_;
};

}  // namespace ads_test
