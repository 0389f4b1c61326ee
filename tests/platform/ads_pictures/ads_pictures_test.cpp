// The adverts as a player sees them, rendered offscreen over a stand-in of the game's menu: a banner
// at its place, a full-screen advert with its close control over everything, the consent form on
// top. HO_KEEP_PICTURES=1 keeps the PNGs (under the temporary folder's ho-ads-pictures) to look at.

#include "platform/ads/ad_services.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/render/render_components.h"
#include "platform/render/screenshot.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

using namespace ho;

namespace {

class AdsPictures : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_echo(false);
        world.create_empty_scene("menu stand-in");
        world.service<Device>();
        world.service<Settings>().set_data({{"ads", {{"primary", {{"countdown", 5.0}}}}}});
        Camera* camera = world.create_object("Camera")->add_component<Camera>();
        camera->clear = CameraClear::color;
        // Far enough from the banner's green (about 0.29 apart in RGB, where near() allows 0.08)
        // for the check left of the strip to tell background from banner.
        camera->clear_color = {0.33f, 0.52f, 0.36f, 1.0f};
        Object* canvas = world.create_object("Menu Canvas");
        canvas->add_component<Canvas>();
        Object* play = canvas->create_child("Play");
        auto* r = play->add_component<UiRect>();
        r->size = {320.0f, 110.0f};
        play->add_component<Image>()->color = {0.85f, 0.6f, 0.2f, 1.0f};
        play->get_component<Image>()->corner_radius = 20.0f;
        play->add_component<Text>()->text = "PLAY";
        services = &ad_services(world);
        services->primary().initialize(nullptr);
        world.run_frames(30);
    }
    void TearDown() override {
        world.quit();
        Log::set_echo(true);
        // A failed test keeps its pictures as well, since they show what was on screen when it
        // went wrong.
        const bool keep = std::getenv("HO_KEEP_PICTURES") || HasFailure();
        if (keep) {
            std::cout << "pictures kept in " << folder().string() << "\n";
        } else {
            // The error_code overload keeps a file that cannot be removed from throwing out of the
            // teardown.
            std::error_code ignored;
            for (const std::string& name : shots_) std::filesystem::remove(folder() / (name + ".png"), ignored);
        }
    }
    static std::filesystem::path folder() { return std::filesystem::temp_directory_path() / "ho-ads-pictures"; }

    // Captures the pixels to be checked, then renders the same moment again into a PNG; no frame
    // runs in between. Without a picture it returns nullopt with the reason in why, so a test's
    // first shot can skip the test, while its later shots are asserted.
    std::optional<PixelImage> shoot(const std::string& name) {
        auto image = capture_world(world, 1280, 720, &why);
        if (!image) return std::nullopt;
        std::filesystem::create_directories(folder());
        render_screenshot(world, (folder() / (name + ".png")).string());
        shots_.push_back(name);
        return image;
    }
    // Straight-line distance in RGB, alpha ignored. Being off by 0.04 in all three channels gives
    // 0.069 and passes; 0.05 gives 0.087 and fails.
    static bool near(const vec4& a, const vec4& b) { return glm::length(vec3(a) - vec3(b)) < 0.08f; }
    // A missing button or rectangle comes back as an empty Rect, so callers assert a width above
    // zero before sampling pixels from it.
    static Rect rect_of(World& world, const char* class_name, const char* operation) {
        Button* b = find_bound_button(world, class_name, operation);
        return b ? ui_rect_of(b->object()).value_or(Rect{}) : Rect{};
    }

    LogCapture log;
    World world;
    AdServices* services = nullptr;
    std::string why;
    std::vector<std::string> shots_;
};

TEST_F(AdsPictures, ABannerAtTheBottomAndARewardedAdvertOverTheGame) {
    auto banner = services->primary().create_banner("unit", AdSize::banner(), AdPosition::bottom);
    banner->load({});
    world.run_frames(30);
    auto with_banner = shoot("banner");
    if (!with_banner) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
    const vec4 banner_green{0.20f, 0.36f, 0.16f, 1.0f};
    // A 480 wide strip centred on 1280 runs from x = 400 to 880, and its 75 rows from y = 645 to
    // 720. So 870 lies 10 pixels inside its right end and 390 lies 10 pixels outside its left.
    EXPECT_TRUE(near(with_banner->at(870, 712), banner_green)) << "inside the 480 x 75 strip at the bottom";
    EXPECT_FALSE(near(with_banner->at(390, 712), banner_green)) << "left of the strip";

    std::shared_ptr<RewardedAd> rewarded;
    // The callback's pointer is copied out so that the advert outlives the callback and can be
    // shown later.
    services->primary().load_rewarded("unit", {}, [&](auto ad, auto) { rewarded = ad; });
    world.run_frames(30);
    ASSERT_TRUE(rewarded);
    rewarded->show([](const Reward&) {});
    world.run_frames(60);
    auto advert = shoot("rewarded");
    ASSERT_TRUE(advert);
    const Rect close = rect_of(world, "Advert", "close");
    ASSERT_GT(close.width, 0.0f);
    EXPECT_TRUE(near(advert->at(int(close.x + 10), int(close.y + close.height * 0.5f)), {0.36f, 0.36f, 0.38f, 1.0f}))
        << "the close control";
    // The same pixel was the banner's green in the earlier picture, and the banner object is still
    // alive here.
    EXPECT_FALSE(near(advert->at(870, 712), banner_green)) << "the advert covers the banner";
}

TEST_F(AdsPictures, TheConsentFormOverAnInterstitial) {
    std::shared_ptr<InterstitialAd> interstitial;
    services->primary().load_interstitial("unit", {}, [&](auto ad, auto) { interstitial = ad; });
    world.run_frames(30);
    ASSERT_TRUE(interstitial);
    // Left open for the rest of the test, so the consent form has to be drawn over a showing
    // advert.
    interstitial->show();
    world.run_frames(2);
    auto advert = shoot("interstitial");
    if (!advert) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;

    ConsentService& consent = services->consent();
    consent.request_consent_info_update({}, nullptr);
    world.run_frames(30);
    std::shared_ptr<ConsentForm> form;
    consent.load_form([&](auto f, auto) { form = f; });
    world.run_frames(30);
    ASSERT_TRUE(form);
    form->show(nullptr);
    world.run_frames(2);
    auto with_form = shoot("consent");
    ASSERT_TRUE(with_form);
    const Rect accept = rect_of(world, "ConsentForm", "accept");
    ASSERT_GT(accept.width, 0.0f);
    EXPECT_TRUE(near(with_form->at(int(accept.x + 10), int(accept.y + accept.height * 0.5f)), {0.30f, 0.62f, 0.25f, 1.0f}));
    EXPECT_TRUE(near(with_form->at(270, 300), {0.97f, 0.95f, 0.90f, 1.0f})) << "the form's panel";

    // No frame runs between the click and the next picture, so the page must change within click()
    // itself or while the picture is taken.
    find_bound_button(world, "ConsentForm", "options")->click();
    auto options = shoot("consent_options");
    ASSERT_TRUE(options);
    int changed = 0;
    // Sampling every second pixel both ways gives 95 rows of 340 points, 32300 in all, so the
    // threshold of 500 asks for about 1.5 percent of them to differ.
    for (int y = 250; y < 440; y += 2)
        for (int x = 300; x < 980; x += 2) changed += !near(options->at(x, y), with_form->at(x, y));
    EXPECT_GT(changed, 500) << "the options page says what each choice means in place of the summary";
}

}  // namespace
