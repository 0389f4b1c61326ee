// The local primary network as the ad controller meets it: loads answer after the latency with a
// fill or the error the settings ask for, full-screen adverts go on screen and pay only when sat
// out, banners appear where and while they should.

#include "ads_test_support.h"

#include "platform/render/ui_layer.h"

#include <optional>

using namespace ho;
using namespace ads_test;

namespace {

// Plays the ad controller's part against the local primary network: start it, ask for an advert,
// step frames until the answer comes, then show it and close it through its button. Settings,
// reachability and consent are changed between requests to steer the answers, and what is on
// screen is read back from the advert services. Time passes only when a test steps frames, so
// latencies and countdowns can be checked to the frame. Unless a test is about the missing start,
// the network must be started before the first load, or that load is refused.
class AdsPrimary : public AdsWorld {
protected:
    // One reply from the network; frame stays at -1 until the callback has run, which tells "no
    // answer yet" from a refusal.
    struct Answer {
        std::shared_ptr<InterstitialAd> ad;
        std::optional<AdError> error;
        int frame = -1;
    };
    // Asks for an interstitial and records when and how the network answers.
    std::shared_ptr<Answer> ask_interstitial(std::string unit = "unit/interstitial") {
        // Shared with the callback, so a reply that comes late still has somewhere to go. No frame
        // is stepped here: the caller decides how long to wait, and several requests can be under
        // way at once.
        auto answer = std::make_shared<Answer>();
        services->primary().load_interstitial(unit, {}, [this, answer](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
            answer->ad = std::move(ad);
            answer->error = std::move(error);
            answer->frame = world.time().frame_count();
        });
        return answer;
    }
    // Unlike ask_interstitial this steps the frames itself, and it returns null if no advert came
    // within 30 of them, as a refusal or a latency above half a second would cause.
    std::shared_ptr<RewardedAd> loaded_rewarded() {
        std::shared_ptr<RewardedAd> held;
        services->primary().load_rewarded("unit/rewarded", {}, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { held = ad; });
        frames(30);
        return held;
    }
};

TEST_F(AdsPrimary, FillsFollowTheRatePerFormatSpreadEvenly) {
    struct Case {
        double rate;
        const char* fills;  // one letter a load: F filled, - no fill
    };
    // The rows are fixed, not drawn at random. They fit a sum that starts at 0.5, gains the rate
    // with each load and gives a fill, less 1, on reaching 1. At 0.25 it goes 0.75, 1.0 (filled),
    // 0.25, 0.5, hence "-F--"; at 0.5 it goes 1.0 (filled), 0.5, 1.0 (filled), 0.5.
    const Case cases[] = {{1.0, "FFFF"}, {0.0, "----"}, {0.5, "F-F-"}, {0.25, "-F--"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // A new world for each rate, so that loads made at the rate before do not shift the
        // pattern. TearDown quits only the fixture's world, so this one is quit at the end of the
        // pass.
        World fresh;
        fresh.create_empty_scene("fill");
        fresh.service<Settings>().set_data({{"ads", {{"primary", {{"fill", {{"interstitial", c.rate}}}}}}}});
        PrimaryAdNetwork& primary = primary_ads(fresh);
        primary.initialize(nullptr);
        fresh.run_frames(30, frame);
        std::string fills;
        for (int i = 0; i < 4; ++i) {
            primary.load_interstitial("unit", {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
                fills += ad ? 'F' : '-';
                if (!ad) {
                    EXPECT_EQ(error->code, AdErrorCode::no_fill);
                }
            });
            // Each load is answered before the next is asked for, so the letters stand in the
            // order of the requests.
            fresh.run_frames(30, frame);
        }
        EXPECT_EQ(fills, c.fills);
        // Another format keeps its own share.
        bool rewarded_filled = false;
        // The settings name a rate for interstitials only, so a rewarded advert is filled even in
        // the pass where the interstitial rate is 0.
        primary.load_rewarded("unit", {}, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { rewarded_filled = ad != nullptr; });
        fresh.run_frames(30, frame);
        EXPECT_TRUE(rewarded_filled);
        fresh.quit();
    }
}

TEST_F(AdsPrimary, ALoadAnswersOnTheFrameItsLatencyRunsOut) {
    struct Case {
        double latency;
        int frames_stepped;  // at 60 frames a second, the answer comes in the last of these
    };
    // The frame count is the latency times 60, but at least one: 0.5 s gives 30, 0.25 s gives 15,
    // and a latency of 0 still waits for the next frame.
    for (const Case& c : {Case{0.5, 30}, Case{0.0, 1}, Case{0.25, 15}}) {
        SCOPED_TRACE(c.latency);
        settings({{"ads", {{"primary", {{"latency", c.latency}}}}}});
        start_primary();
        // Before a step, frame_count is the number the next frame will carry. With 15 frames to
        // step, the answer is therefore due on frame next_frame + 14.
        const int next_frame = world.time().frame_count();
        auto answer = ask_interstitial();
        // For a latency of 0 this steps nothing, so the check below shows that the answer does not
        // come from inside the load call itself.
        frames(c.frames_stepped - 1);
        EXPECT_EQ(answer->frame, -1) << "answered a frame early";
        frames(1);
        EXPECT_EQ(answer->frame, next_frame + c.frames_stepped - 1);
        EXPECT_TRUE(answer->ad);
    }
}

TEST_F(AdsPrimary, RefusalsSayWhy) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        bool go_offline;
        std::string unit;
        AdErrorCode code;
    };
    // Codes 3 and 0 pick an error directly, while 99 matches none and falls back to an internal
    // error. The last two cases set no code, so their errors come from the reachability and the
    // empty identifier.
    const Case cases[] = {
        {"failure code no fill", {{"ads", {{"primary", {{"failure_code", 3}}}}}}, false, "unit", AdErrorCode::no_fill},
        {"failure code internal", {{"ads", {{"primary", {{"failure_code", 0}}}}}}, false, "unit", AdErrorCode::internal_error},
        {"failure code out of range", {{"ads", {{"primary", {{"failure_code", 99}}}}}}, false, "unit", AdErrorCode::internal_error},
        {"offline", nlohmann::json::object(), true, "unit", AdErrorCode::network_error},
        {"no identifier", nlohmann::json::object(), false, "", AdErrorCode::invalid_request},
    };
    // Started once, before any refusal is set up; otherwise the loads would fail as not
    // initialised and hide the reason under test.
    start_primary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.settings);
        // Set in both directions, so that the offline case does not carry over into the one after
        // it.
        world.service<Device>().force_reachability(c.go_offline ? Reachability::not_reachable : Reachability::local_network);
        auto answer = ask_interstitial(c.unit);
        frames(30);
        EXPECT_FALSE(answer->ad);
        ASSERT_TRUE(answer->error);
        EXPECT_EQ(answer->error->code, c.code);
        EXPECT_FALSE(answer->error->message.empty());
    }
}

// A failure code that is no int (past its range, a fraction, a text) is refused with one warning,
// and loads go on as if none was set; it never wraps round to a code of its own.
TEST_F(AdsPrimary, AFailureCodeThatIsNoWholeNumberIsRefusedWithAWarning) {
    start_primary();
    // 17000000000 is past the largest 32-bit int, 2147483647, and the text "3" is not read as the
    // code 3. A negative whole number is refused as well, unlike 99 in the test above, which still
    // makes loads fail.
    for (const nlohmann::json& code : {nlohmann::json(17000000000.0), nlohmann::json(2.5), nlohmann::json("3"), nlohmann::json(-1)}) {
        SCOPED_TRACE(code.dump());
        settings({{"ads", {{"primary", {{"failure_code", code}}}}}});
        // Hides the fixture's capture, so the count below covers this code alone. Two loads but
        // one warning: it is not repeated for each request.
        LogCapture log;
        for (int load = 0; load < 2; ++load) {
            auto answer = ask_interstitial();
            frames(30);
            EXPECT_TRUE(answer->ad) << (answer->error ? answer->error->message : "");
        }
        EXPECT_EQ(log.count("settings: ads.primary.failure_code is"), 1u) << testing::PrintToString(log.texts());
    }
}

// A load asked for too early is neither dropped nor held back until the network starts; its
// callback still comes, with an error of its own.
TEST_F(AdsPrimary, NothingLoadsBeforeTheNetworkHasStarted) {
    auto answer = ask_interstitial();
    frames(30);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->code, AdErrorCode::not_initialized);
}

TEST_F(AdsPrimary, TheOtherPlatformHasNoIdentifiersAndEveryLoadIsRefusedCleanly) {
    settings({{"ads", {{"platform", "other"}}}});
    start_primary();
    PrimaryAdNetwork& primary = services->primary();
    const RuntimePlatform platform = world.service<Device>().platform();
    ASSERT_EQ(platform, RuntimePlatform::linux_player);
    for (AdFormat f : {AdFormat::banner, AdFormat::interstitial, AdFormat::rewarded, AdFormat::rewarded_interstitial, AdFormat::app_open})
        EXPECT_EQ(primary.sample_unit_id(f, platform), "") << to_string(f);

    int refusals = 0;
    // Adds 1 only for an error with the code invalid_request, so the total of 5 stands for the
    // four full-screen loads and the banner, and a different error would leave it short.
    auto refused = [&](const std::optional<AdError>& e) { refusals += e && e->code == AdErrorCode::invalid_request; };
    primary.load_interstitial("", {}, [&](auto ad, auto e) { EXPECT_FALSE(ad); refused(e); });
    primary.load_rewarded("", {}, [&](auto ad, auto e) { EXPECT_FALSE(ad); refused(e); });
    primary.load_rewarded_interstitial("", {}, [&](auto ad, auto e) { EXPECT_FALSE(ad); refused(e); });
    primary.load_app_open("", ScreenOrientation::portrait, {}, [&](auto ad, auto e) { EXPECT_FALSE(ad); refused(e); });
    auto banner = primary.create_banner("", AdSize::banner(), AdPosition::bottom);
    // A banner is handed out at once even with an empty identifier, and its refusal comes through
    // this handler, which is therefore set before load is called.
    banner->on_failed_to_load = [&](const AdError& e) { refused(e); };
    banner->load({});
    frames(30);
    EXPECT_EQ(refusals, 5);
    EXPECT_FALSE(banner->visible());
    EXPECT_TRUE(services->banners().empty());
    EXPECT_FALSE(services->showing());
    // A refused request is reported to the caller only; it does not count as an error in the log.
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(AdsPrimary, SampleIdentifiersComeFromTheSettingsColumnOfThePlatform) {
    // Only one entry is given, so the rest keep their built-in identifiers. The network is not
    // started in this test: identifiers can be asked for before that.
    settings({{"ads", {{"primary", {{"sample_units", {{"iphone", {{"rewarded", "mine/ios/rewarded"}}}}}}}}}});
    PrimaryAdNetwork& primary = services->primary();
    EXPECT_EQ(primary.sample_unit_id(AdFormat::rewarded, RuntimePlatform::iphone), "mine/ios/rewarded");
    EXPECT_EQ(primary.sample_unit_id(AdFormat::rewarded, RuntimePlatform::android), "primary-sample/android/rewarded");
    EXPECT_NE(primary.sample_unit_id(AdFormat::banner, RuntimePlatform::android),
              primary.sample_unit_id(AdFormat::banner, RuntimePlatform::iphone));
}

TEST_F(AdsPrimary, ARewardedAdvertPaysOnlyWhenItsCountdownRanOutBeforeClose) {
    struct Case {
        const char* name;
        int frames_before_close;  // the countdown is 2 s: 120 frames
        int rewards;
    };
    settings({{"ads", {{"primary", {{"countdown", 2.0}, {"reward_amount", 7}}}}}});
    start_primary();
    // 60 frames leave one of the two seconds to run, so nothing is paid. 121 is one frame past the
    // end, so the result does not hang on how 120 steps of 1/60 add up in floating point.
    for (const Case& c : {Case{"closed early", 60, 0}, Case{"sat out", 121, 1}}) {
        SCOPED_TRACE(c.name);
        auto ad = loaded_rewarded();
        ASSERT_TRUE(ad);
        std::vector<std::string> events;
        // Both handlers are set before show, which is what brings the first event about.
        ad->on_full_screen_opened = [&] { events.push_back("opened"); };
        ad->on_full_screen_closed = [&] { events.push_back("closed"); };
        double paid = 0.0;
        ad->show([&](const Reward& r) {
            events.push_back("reward");
            paid = r.amount;
        });
        frames(c.frames_before_close);
        ASSERT_TRUE(services->showing());
        EXPECT_TRUE(services->showing()->rewarded);
        // As a headless script would: `press Advert.close`.
        ASSERT_TRUE(press("Advert", "close"));
        EXPECT_FALSE(services->showing());
        // The advert leaves the screen with the press itself, but the events are checked only
        // after a further frame, when the last of them have arrived.
        frames(1);
        if (c.rewards) {
            // The reward comes before the close, so a game that acts on the close already knows
            // whether it was paid.
            EXPECT_EQ(events, (std::vector<std::string>{"opened", "reward", "closed"}));
            EXPECT_EQ(paid, 7.0);
        } else {
            EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
        }
        EXPECT_FALSE(press("Advert", "close")) << "the close control went with the advert";
    }
}

TEST_F(AdsPrimary, TheCountdownRunsInRealTimeWhileTheGameIsPausedButWaitsWhileTheAppIsAway) {
    settings({{"ads", {{"primary", {{"countdown", 1.0}}}}}});
    start_primary();
    auto ad = loaded_rewarded();
    ASSERT_TRUE(ad);
    // A scale of 0 stops game time, so a countdown tied to it would stay at 1.0; after 30 frames
    // it has to read 0.5.
    world.set_time_scale(0.0f);
    ad->show(nullptr);
    frames(30);
    EXPECT_NEAR(services->showing()->seconds_left, 0.5f, 0.02f) << "the pause does not hold it";
    world.service<Device>().set_in_background(true);
    // A full second in the background, twice what is left, so a countdown that kept running would
    // have reached 0 by now.
    frames(60);
    EXPECT_NEAR(services->showing()->seconds_left, 0.5f, 0.02f) << "away, it waits";
    world.service<Device>().set_in_background(false);
    // Half a second is 30 frames, and one more makes sure of the end. The exact comparison with 0
    // also shows that the countdown stops there and does not go negative.
    frames(31);
    EXPECT_EQ(services->showing()->seconds_left, 0.0f);
}

TEST_F(AdsPrimary, AFullScreenAdvertPlaysOnceAndOneAtATime) {
    start_primary();
    auto first = ask_interstitial();
    auto second = ask_interstitial();
    frames(30);
    ASSERT_TRUE(first->ad && second->ad);
    EXPECT_TRUE(first->ad->can_show());

    std::vector<AdErrorCode> failures;
    // Both adverts report to the same list, so it also shows that the first one had no failure of
    // its own while the second was refused.
    for (auto* answer : {first.get(), second.get()})
        answer->ad->on_failed_to_show = [&](const AdError& e) { failures.push_back(e.code); };
    first->ad->show();
    EXPECT_FALSE(second->ad->can_show()) << "another advert is on screen";
    second->ad->show();
    frames(1);
    EXPECT_EQ(failures, std::vector<AdErrorCode>{AdErrorCode::not_ready});
    EXPECT_EQ(services->showing()->format, AdFormat::interstitial);
    EXPECT_EQ(services->showing()->network, AdNetwork::primary);

    ASSERT_TRUE(press("Advert", "close"));
    frames(1);
    EXPECT_FALSE(first->ad->can_show()) << "shown once";
    // The refused attempt did not use the second advert up: it can be shown now that the screen is
    // free.
    EXPECT_TRUE(second->ad->can_show());
    first->ad->show();
    frames(1);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_FALSE(services->showing());
}

TEST_F(AdsPrimary, AnAdvertDroppedByTheGameHearsNoMore) {
    start_primary();
    int loaded = 0;
    auto banner = services->primary().create_banner("unit", AdSize::banner(), AdPosition::top);
    banner->on_loaded = [&] { ++loaded; };
    banner->load({});
    // Gives up the test's handle while the load is still under way. The 30 frames that follow give
    // the answer time to arrive, and it must neither call the handler nor put a banner on screen.
    banner.reset();
    frames(30);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(services->banners().empty());
}

TEST_F(AdsPrimary, BannersShowOnceLoadedWhereTheirPositionPutsThem) {
    struct Case {
        AdSize size;
        AdPosition position;
        Rect expected;
    };
    // Rectangles are x, y, width and height on a screen of 1280 by 720, with y counted from the
    // top. A bottom banner is centred at (1280 - 480) / 2 = 400 and starts at 720 - 75 = 645; the
    // centred rectangle starts at (1280 - 450) / 2 = 415 and (720 - 375) / 2 = 172.5.
    const Case cases[] = {
        {AdSize::banner(), AdPosition::bottom, {400.0f, 645.0f, 480.0f, 75.0f}},
        {AdSize::banner(), AdPosition::top_left, {0.0f, 0.0f, 480.0f, 75.0f}},
        {AdSize::medium_rectangle(), AdPosition::center, {415.0f, 172.5f, 450.0f, 375.0f}},
        {AdSize::medium_rectangle(), AdPosition::bottom_right, {830.0f, 345.0f, 450.0f, 375.0f}},
        {AdSize::smart_banner(), AdPosition::top, {0.0f, 0.0f, 1280.0f, 75.0f}},
    };
    start_primary();
    for (const Case& c : cases) {
        SCOPED_TRACE(to_string(c.position));
        auto banner = services->primary().create_banner("unit", c.size, c.position);
        banner->load({});
        EXPECT_TRUE(services->banners().empty()) << "nothing shows before the load";
        frames(30);
        ASSERT_TRUE(banner->visible());
        auto shown = services->banners();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FLOAT_EQ(shown[0].x, c.expected.x);
        EXPECT_FLOAT_EQ(shown[0].y, c.expected.y);
        EXPECT_FLOAT_EQ(shown[0].width, c.expected.width);
        EXPECT_FLOAT_EQ(shown[0].height, c.expected.height);
        // Takes the banner off at once, with no frame in between, so the next case again finds
        // exactly one on screen.
        banner->destroy();
        EXPECT_TRUE(services->banners().empty());
    }
}

TEST_F(AdsPrimary, ABannerHiddenBeforeItsLoadStaysHiddenUntilShown) {
    start_primary();
    auto banner = services->primary().create_banner("unit", AdSize::medium_rectangle(), AdPosition::center);
    int impressions = 0;
    banner->on_impression = [&] { ++impressions; };
    banner->load({});
    // Hiding does not cancel the load: the banner still becomes loaded, but it stays off screen
    // and no impression is counted until it is shown.
    banner->hide();
    frames(30);
    EXPECT_TRUE(banner->loaded());
    EXPECT_FALSE(banner->visible());
    EXPECT_TRUE(services->banners().empty());
    EXPECT_EQ(impressions, 0);
    banner->show();
    frames(1);
    EXPECT_EQ(services->banners().size(), 1u);
    EXPECT_EQ(impressions, 1);
    banner->hide();
    banner->show();
    frames(1);
    EXPECT_EQ(impressions, 1) << "one impression a load";
}

TEST_F(AdsPrimary, AdvertsAreNonPersonalisedUntilThePlayerAccepts) {
    start_primary();
    // No consent update has been made at this point, and an unknown status counts as no permission
    // for personalised adverts.
    auto before = ask_interstitial();
    frames(30);
    EXPECT_FALSE(before->ad->personalised());

    ConsentService& consent = services->consent();
    // Has to come before load_form, which is refused until an update has found that a form is
    // needed.
    consent.request_consent_info_update({}, nullptr);
    frames(30);
    std::shared_ptr<ConsentForm> form;
    consent.load_form([&](std::shared_ptr<ConsentForm> f, std::optional<FormError>) { form = f; });
    frames(30);
    ASSERT_TRUE(form);
    form->show(nullptr);
    ASSERT_TRUE(press("ConsentForm", "accept"));
    frames(1);

    auto after = ask_interstitial();
    frames(30);
    EXPECT_TRUE(after->ad->personalised());
    // The choice is fixed when the advert is requested, so one loaded before the player accepted
    // stays non-personalised; only a new load picks up the answer.
    EXPECT_FALSE(before->ad->personalised()) << "an advert keeps what its request allowed";
    after->ad->show();
    EXPECT_TRUE(services->showing()->personalised);
}

}  // namespace
