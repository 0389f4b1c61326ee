/*
 * Checks device state against fabricated inputs: route tables written to a temporary file, pause
 * changes pushed by hand, and a platform name placed in the settings. The route cases call a free
 * function on a file path, while the others build a World, fetch its Device service and read
 * results back through components, getters or the captured log. A fresh World per platform case
 * keeps one case's settings out of the next.
 */
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A route table written as the kernel writes it.
std::string routes_file(const std::string& rows) {
    // The path is the same on every call and opening the stream truncates it, so a returned path
    // must be read before the next call. The temporary stream closes at the end of its statement,
    // which puts the rows on disk before the path is returned.
    auto path = std::filesystem::temp_directory_path() / "hollowoak-routes-test";
    std::ofstream(path) << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n" << rows;
    return path.string();
}

TEST(Device, ReachabilityFollowsTheDefaultRoute) {
    struct Case {
        const char* name;
        std::string rows;
        ho::Reachability expected;
    };
    // The loopback row has the same zero destination and mask as the default route, yet expects
    // not_reachable, so those two columns alone cannot decide the result.
    const Case cases[] = {
        {"a default route", "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\n", ho::Reachability::local_network},
        {"only the local network", "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n", ho::Reachability::not_reachable},
        {"loopback only", "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n", ho::Reachability::not_reachable},
        {"no table", "", ho::Reachability::not_reachable},
    };
    for (const auto& c : cases) EXPECT_EQ(ho::reachability_from_routes(routes_file(c.rows)), c.expected) << c.name;
    // The "no table" case still writes the header line, so a file that cannot be opened needs its
    // own check.
    EXPECT_EQ(ho::reachability_from_routes("/nonexistent/route"), ho::Reachability::not_reachable);
}

class PauseProbe : public ho::ComponentOf<PauseProbe> {
public:
    std::vector<bool> heard;
    void on_application_pause(bool paused) override { heard.push_back(paused); }
};

TEST(Device, BackgroundAndForegroundReachActiveComponentsOnce) {
    ho::World world;
    auto* awake = world.create_object("awake")->add_component<PauseProbe>();
    ho::Object* sleeping = world.create_object("sleeping");
    auto* asleep = sleeping->add_component<PauseProbe>();
    sleeping->set_active(false);
    auto& device = world.service<ho::Device>();
    device.set_in_background(true);
    // Repeating the current state must send nothing: three calls leave {true, false} in the awake
    // probe.
    device.set_in_background(true);
    device.set_in_background(false);
    EXPECT_EQ(awake->heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(asleep->heard.empty());

    device.force_reachability(ho::Reachability::not_reachable);
    EXPECT_EQ(device.internet_reachability(), ho::Reachability::not_reachable);
    device.vibrate();
    EXPECT_EQ(device.vibrations(), 1);
}

}  // namespace

namespace {

// The platform the advert identifiers are chosen for comes from the setting ads.platform.
TEST(Device, ReportsThePlatformTheSettingNames) {
    struct Case {
        const char* setting;  // null: no setting
        ho::RuntimePlatform expected;
        std::size_t errors;
    };
    const Case cases[] = {
        {nullptr, ho::RuntimePlatform::android, 0},
        {"android", ho::RuntimePlatform::android, 0},
        {"iphone", ho::RuntimePlatform::iphone, 0},
        {"other", ho::RuntimePlatform::linux_player, 0},
        {"windows phone", ho::RuntimePlatform::android, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "none");
        ho::LogCapture log;
        ho::World world;
        if (c.setting) world.service<ho::Settings>().set_data({{"ads", {{"platform", c.setting}}}});
        const auto& device = world.service<ho::Device>();
        EXPECT_EQ(device.platform(), c.expected);
        // Asking twice is deliberate: for "windows phone" the error count must still be 1 after
        // the second call.
        EXPECT_EQ(device.platform(), c.expected);
        EXPECT_EQ(log.errors(), c.errors) << "an unknown name is reported once";
    }
    EXPECT_STREQ(ho::to_string(ho::RuntimePlatform::linux_player), "other");
}

}  // namespace
