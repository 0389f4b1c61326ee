// The ad controller: one instance across scene loads, its start-up after the network's worker
// thread reports in, unit identifiers by platform and test mode, banners, the app-open advert.

#include "ads_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using test::AdsTest;
using namespace std::chrono_literals;

// The first controller's object is persistent, so it is still there when the menu scene is created
// a second time. That is what makes the second controller a duplicate.
TEST_F(AdsTest, ASecondControllerRemovesItsOwnObjectAndTheFirstStaysTheInstance) {
    auto* first = make_controller();
    frame();
    EXPECT_TRUE(first->object().persistent());
    EXPECT_EQ(fakes->primary->calls.front(), "pause_on_background");

    // The menu loaded again brings its own controller.
    world.create_empty_scene("menu", 0);
    // Asserted before the second one exists: if the first had gone with its scene, the rest of the
    // test would prove nothing.
    ASSERT_NE(game::wiring::AdsController::Instance(world), nullptr);
    auto* second = make_controller();
    // Taken before the frame, because `second` must not be used once its object has been removed.
    // The Ref can still be tested then, and reads false.
    ho::Ref<ho::Object> second_object(&second->object());
    frame();
    EXPECT_FALSE(second_object) << "the duplicate's object is removed";
    EXPECT_EQ(game::wiring::AdsController::Instance(world), first);
    EXPECT_EQ(std::count(fakes->primary->calls.begin(), fakes->primary->calls.end(), "initialize"), 1)
        << "the duplicate takes no part";
}

// A component of the same object, waking first, asks for the controller before its creation step.
class AsksFirst : public ho::ComponentOf<AsksFirst> {
public:
    void awake() override { found = game::wiring::AdsController::Instance(world()); }
    game::wiring::AdsController* found = nullptr;
};

TEST_F(AdsTest, InstanceBeforeAnyCreationFindsTheControllerAndMakesItPersistent) {
    ho::Object* object = world.create_object("Ads Controller");
    // Kept switched off while the components are added, so that none wakes before both are there.
    // They then wake in the order they were added, which puts AsksFirst ahead of the controller.
    object->set_active(false);
    auto* asks = object->add_component<AsksFirst>();
    auto* controller = object->add_component<game::AdsController>();
    object->set_active(true);
    EXPECT_EQ(asks->found, controller);
    EXPECT_TRUE(object->persistent());
    // The lookup has already made this controller the instance. The frame that follows checks that
    // it does not take itself for a duplicate and remove its own object.
    ho::Ref<ho::Object> kept(object);
    frame();
    EXPECT_TRUE(kept) << "its own creation step finds itself the instance";
}

// Follows the start-up in two halves: what the controller asks for in its first frame, then what
// it does once the network has answered. Between them the answer comes in on a real second thread.
TEST_F(AdsTest, NothingIsRequestedBeforeTheWorkerReportsAndTheStartUpRunsOnTheMainThread) {
    make_controller();
    frame();
    // The whole list in order, so a banner or a load requested too early fails here.
    const std::vector<std::string> asked = {"pause_on_background", "request_configuration", "initialize",
                                            "subscribe_app_state"};
    EXPECT_EQ(fakes->primary->calls, asked);
    EXPECT_TRUE(fakes->primary->pause_on_background);
    EXPECT_EQ(fakes->primary->configuration.child_directed_treatment, ho::ChildDirectedTreatment::unspecified);
    EXPECT_EQ(fakes->primary->configuration.test_device_ids, std::vector<std::string>{"SIMULATOR"});

    std::thread worker([&] { fakes->primary->complete_initialisation(); });
    // Joined before the fakes are read again, so the checks below do not race with the worker.
    worker.join();
    EXPECT_EQ(count_logged("Initialization complete."), 1) << "logged where the network calls";
    EXPECT_EQ(fakes->primary->calls.size(), asked.size()) << "nothing more until the main thread runs it";

    frame();
    // The same message is logged once by the worker as the network calls in, and once more when
    // the main thread takes its turn: one before this frame, two after it.
    EXPECT_EQ(count_logged("Initialization complete."), 2);
    const std::vector<std::string> start_up = {"create_banner", "create_banner", "load_interstitial", "load_rewarded",
                                               "load_rewarded_interstitial"};
    // Skips the four calls already checked in `asked`; what remains is the start-up alone. The two
    // create_banner calls are the main banner and then the rectangle, which is the order of the
    // indices below.
    EXPECT_EQ(std::vector<std::string>(fakes->primary->calls.begin() + 4, fakes->primary->calls.end()), start_up);
    ASSERT_EQ(fakes->primary->banners.size(), 2u);
    EXPECT_TRUE(fakes->primary->banners[0]->visible()) << "the main banner is left showing";
    EXPECT_FALSE(fakes->primary->banners[1]->visible()) << "the rectangle waits for ShowBannerRec";
    EXPECT_EQ(fakes->primary->banners[1]->size(), ho::AdSize::medium_rectangle());
    EXPECT_EQ(fakes->primary->banners[0]->last_request.keywords, std::vector<std::string>{"woodland"});
    EXPECT_TRUE(fakes->primary->app_opens.empty()) << "no app-open advert at start";
}

// Each row builds a controller from nothing, starts it, and compares the units it asked for. In
// test mode the authored identifiers are passed over for the samples; on the "other" platform both
// modes give empty units.
TEST_F(AdsTest, UnitIdentifiersComeFromThePlatformAndTestMode) {
    struct Case {
        const char* platform;
        bool test;
        const char* banner;
        const char* interstitial;
    };
    const Case cases[] = {
        {"android", true, "sample-banner-android", "sample-interstitial-android"},
        {"iphone", true, "sample-banner-iphone", "sample-interstitial-iphone"},
        {"other", true, "", ""},
        {"android", false, "and-banner", "and-int"},
        {"iphone", false, "ios-banner", "ios-int"},
        {"other", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.test ? " test" : " live"));
        // Set before the controller is made, since the start-up inside started_controller already
        // asks for its units.
        set_platform(c.platform);
        auto* controller = started_controller([&](game::AdsController& a) {
            a.Test = c.test;
            a.Andriod_Banner_ID = "and-banner";
            a.Andriod_Intertisial_ID = "and-int";
            a.Andriod_Rewarded_ID = "and-rew";
            a.IOS_Banner_ID = "ios-banner";
            a.IOS_Intertisial_ID = "ios-int";
        });
        auto& units = fakes->primary->loaded_units;
        // The last banner made is the rectangle and the first is the main one, so checking both
        // ends covers the pair.
        EXPECT_EQ(fakes->primary->banners.back()->unit_id(), c.banner) << "both banners take the banner unit";
        EXPECT_EQ(fakes->primary->banners.front()->unit_id(), c.banner);
        EXPECT_EQ(units[ho::AdFormat::interstitial].back(), c.interstitial);
        // The start-up loads no app-open advert, so it has to be requested here before its unit
        // can be read.
        controller->RequestAndLoadAppOpenAd();
        EXPECT_EQ(units[ho::AdFormat::app_open].back(), "sample-app_open-android") << "one fixed unit everywhere";
        EXPECT_EQ(fakes->primary->app_open_orientation, ho::ScreenOrientation::portrait);
        // The object is persistent and would stay the instance, and the next row's controller
        // would then be removed as its duplicate. The frame lets the removal happen, and clearing
        // the records makes front() and back() speak of the next row alone.
        world.destroy(&controller->object());
        frame();
        fakes->primary->banners.clear();
        units.clear();
    }
}

// Read from a bare controller with no object or world, so this is the field's own default and not
// something the fixture authored.
TEST_F(AdsTest, TestModeIsOnAtConstruction) { EXPECT_TRUE(game::AdsController().Test); }

// Leaderboard, IABBanner and the Custom position make no banner at all. No frame is run here, so
// the requests are made by hand ahead of any start-up.
TEST_F(AdsTest, BannerSizesAndPositionsAndTheOnesThatMakeNoBanner) {
    struct Case {
        game::BannerAdType type;
        game::BannerAdPosition position;
        bool made;
        ho::AdSize size;
        ho::AdPosition at;
    };
    using T = game::BannerAdType;
    using P = game::BannerAdPosition;
    const Case cases[] = {
        {T::Banner, P::Top, true, {320, 50, false}, ho::AdPosition::top},
        {T::SmartBanner, P::Bottom, true, ho::AdSize::smart_banner(), ho::AdPosition::bottom},
        {T::MediumRectangle, P::BottomLeft, true, {300, 250, false}, ho::AdPosition::bottom_left},
        {T::Banner, P::TopRight, true, {320, 50, false}, ho::AdPosition::top_right},
        {T::Leaderboard, P::Top, false, {}, {}},
        {T::IABBanner, P::Top, false, {}, {}},
        {T::Banner, P::Custom, false, {}, {}},
    };
    auto* controller = make_controller();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(game::to_string(c.type)) + " at " + game::to_string(c.position));
        // Emptied for each row, so the count below belongs to this request and index 0 is its
        // banner.
        fakes->primary->banners.clear();
        controller->BannerType = c.type;
        controller->BannerPosition = c.position;
        controller->RequestBannerAd();
        // An ASSERT, because the checks further down index into the list.
        ASSERT_EQ(fakes->primary->banners.size(), c.made ? 1u : 0u);
        // The rows that make nothing come after rows that did, so this also checks that the banner
        // held from the row before has been let go.
        EXPECT_EQ(controller->bannerView != nullptr, c.made);
        if (!c.made) continue;
        EXPECT_EQ(fakes->primary->banners[0]->size(), c.size);
        EXPECT_EQ(fakes->primary->banners[0]->position(), c.at);
        EXPECT_EQ(fakes->primary->banners[0]->loads, 1);
    }
}

// The network is not told to finish initialising, so the start-up makes no banners of its own and
// the two counted are the two requested here.
TEST_F(AdsTest, RequestingTheBannerTwiceReplacesItAndHidesTheSecondaryBannerOnlyTheFirstTime) {
    auto* controller = make_controller();
    frame();  // the secondary banner takes its placement
    controller->RequestBannerAd();
    controller->RequestBannerAd();
    ASSERT_EQ(fakes->primary->banners.size(), 2u);
    // The fake's list keeps destroyed banners as well, which is how the first can still be asked
    // about after the controller has moved on to the second.
    EXPECT_TRUE(fakes->primary->banners[0]->destroyed);
    EXPECT_FALSE(fakes->primary->banners[1]->destroyed);
    EXPECT_EQ(controller->bannerView, fakes->primary->banners[1]);
    // Two requests but one hide.
    EXPECT_EQ(std::count(fakes->secondary->calls.begin(), fakes->secondary->calls.end(), "hide_banner"), 1);
}

// A Leaderboard makes no main banner, so there is no view for ShowBanner and HideBanner to act on,
// and both calls go to the secondary network instead.
TEST_F(AdsTest, WithoutAMainBannerTheSecondaryOneIsShownAndHidden) {
    auto* controller = started_controller([](game::AdsController& a) { a.BannerType = game::BannerAdType::Leaderboard; });
    // Drops what the start-up recorded, so the list compared below holds just these two calls.
    fakes->secondary->calls.clear();
    controller->ShowBanner();
    controller->HideBanner();
    const std::vector<std::string> expected = {"show_banner Banner_Android", "hide_banner"};
    EXPECT_EQ(fakes->secondary->calls, expected);
}

// Each advert carries the consent's answer as it was when it was asked for.
TEST_F(AdsTest, AChangedConsentAsksAgainForTheBannersAndTheAdvertsHeld) {
    started_controller();
    auto& primary = *fakes->primary;
    ASSERT_EQ(primary.banners.size(), 2u) << "the main banner and the rectangle";
    // Five counts, in the order main banner, rectangle, interstitial, rewarded, rewarded
    // interstitial. Banners are counted by their loads, because the same view loads again; the
    // others by how many adverts were made, because each request makes a new one.
    auto asked = [&] {
        return std::vector<std::size_t>{static_cast<std::size_t>(primary.banners[0]->loads),
                                        static_cast<std::size_t>(primary.banners[1]->loads), primary.interstitials.size(),
                                        primary.rewardeds.size(), primary.rewarded_interstitials.size()};
    };
    const std::vector<std::size_t> once{1, 1, 1, 1, 1}, twice{2, 2, 2, 2, 2}, thrice{3, 3, 3, 3, 3};
    frame();
    EXPECT_EQ(asked(), once) << "an answer that stays the same asks for nothing";
    // Two frames follow, yet each count rises from 1 to 2 and not to 3: a change is acted on once
    // and not on every frame while the answer stays the same.
    fakes->consent->personalised = true;  // the player accepts
    frame();
    frame();
    EXPECT_EQ(asked(), twice);
    EXPECT_EQ(primary.banners.size(), 2u) << "the same views load again where they are";
    // Going back from true to false counts as a change like the first, so everything is asked for
    // a third time.
    fakes->consent->personalised = false;  // asked to choose again: pending until the answer
    frame();
    EXPECT_EQ(asked(), thrice);
}

TEST_F(AdsTest, WithoutAMainBannerAChangedConsentAsksAgainForTheSecondaryOne) {
    started_controller([](game::AdsController& a) { a.BannerType = game::BannerAdType::Leaderboard; });
    // The fake is told outright that the secondary network is up. The calls are then cleared, so
    // that the expected list is the reload alone, with no show or hide beside it.
    fakes->secondary->initialised = true;
    fakes->secondary->calls.clear();
    fakes->consent->personalised = true;
    frame();
    const std::vector<std::string> expected = {"load_banner Banner_Android"};
    EXPECT_EQ(fakes->secondary->calls, expected);
}

// Hiding before the rectangle exists must be harmless and must not create it. Once made, it hides
// at once, without waiting for a frame.
TEST_F(AdsTest, TheRectangleBannerHidesOnlyOnceMadeAndShowsAfterTheDelay) {
    auto* controller = make_controller();
    controller->HideBannerAdRec();  // nothing to hide yet
    EXPECT_TRUE(fakes->primary->banners.empty());

    controller->RequestBannerAdRectangle();
    auto rectangle = fakes->primary->banners.back();
    controller->HideBannerAdRec();
    EXPECT_FALSE(rectangle->visible());
    controller->ShowBannerRec();
    // 1.9 s is 114 frames and the 0.2 s after it 12 more, so the rectangle has to appear between
    // 1.9 s and 2.1 s after ShowBannerRec.
    seconds(1.9);
    EXPECT_FALSE(rectangle->visible());
    seconds(0.2);
    EXPECT_TRUE(rectangle->visible());
}

TEST_F(AdsTest, TheRectangleBannerLogsItsEventsAndRaisesTheAuthoredOnes) {
    auto* controller = make_controller();
    // Listeners authored on the controller count the events they hear.
    ho::Object* counter = world.create_object("Counter");
    // Serves as a listener that leaves a trace: its LoadAd and ShowAd each put a line in the
    // secondary fake's calls, so a raised event can be read from there.
    auto* interstitial_loads = counter->add_component<game::SecondaryIntertisial>();
    (void)interstitial_loads;
    controller->OnAdLoadedEvent = {{ho::Ref<ho::Object>(counter), "SecondaryIntertisial", "LoadAd", {}}};
    controller->OnAdClosedEvent = {{ho::Ref<ho::Object>(counter), "SecondaryIntertisial", "ShowAd", {}}};
    controller->RequestBannerAdRectangle();
    auto& rectangle = *fakes->primary->banners.back();
    // Anything recorded while the scene was being set up is dropped, so the list compared at the
    // end comes from the events alone.
    fakes->secondary->calls.clear();

    // The callbacks are called directly, as the network would call them, one for each kind of
    // event.
    rectangle.on_loaded();
    rectangle.on_failed_to_load(ho::AdError{ho::AdErrorCode::no_fill, "nothing to show"});
    rectangle.on_impression();
    rectangle.on_clicked();
    rectangle.on_full_screen_opened();
    rectangle.on_full_screen_closed();
    rectangle.on_paid(ho::AdValue{"EUR", 1200});
    // logged() compares whole lines, so a change to a message, even to its punctuation, has to be
    // made here too.
    for (const char* line : {"Banner ad loaded.", "Banner ad failed to load with error: nothing to show",
                             "Banner ad recorded an impression.", "Banner ad recorded a click.", "Banner ad opening.",
                             "Banner ad closed.", "Banner ad received a paid event. (currency: EUR, value: 1200"})
        EXPECT_TRUE(logged(line)) << line;
    // Seven events were fired and two calls are expected: the other five must not reach either
    // listener.
    const std::vector<std::string> raised = {"load Interstitial_Android", "show Interstitial_Android"};
    EXPECT_EQ(fakes->secondary->calls, raised) << "loaded and closed reached their listeners";
}

// The limit itself is already too late: an advert 3 h 59 min old plays, one exactly 4 h old does
// not.
TEST_F(AdsTest, TheAppOpenAdvertPlaysOnReturnWithinFourHoursOfItsLoad) {
    struct Case {
        std::chrono::system_clock::duration after;
        bool shows;
    };
    const Case cases[] = {{3h + 59min, true}, {4h, false}, {5h, false}};
    auto* controller = started_controller();
    auto& device = world.service<ho::Device>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::minutes>(c.after).count());
        const auto loaded_at = std::chrono::system_clock::time_point(1'000'000h);
        auto now = loaded_at;
        // The clock reads the local `now` by reference, so moving `now` moves the device's time.
        // It has to be taken off again before the row ends and the variable goes out of scope.
        device.set_clock([&now] { return now; });
        controller->RequestAndLoadAppOpenAd();
        // Lets the load answer while the clock still stands at loaded_at, which the expiry is
        // counted from.
        frame();
        auto advert = fakes->primary->app_opens.back();
        EXPECT_EQ(controller->appOpenExpireTime, loaded_at + 4h);
        now = loaded_at + c.after;
        fakes->primary->notify_app_state(ho::AppState::foreground);
        frame();
        EXPECT_EQ(advert->shows, c.shows ? 1 : 0);
        device.set_clock({});
    }
    EXPECT_TRUE(logged("App State is Foreground"));
}

// The controller goes on holding the advert after it has played and tries it again on each return.
// Whether it plays is then up to the advert's own answer.
TEST_F(AdsTest, ASecondReturnAfterTheAppOpenAdvertPlayedIsTheNetworksToRefuse) {
    auto* controller = started_controller();
    controller->RequestAndLoadAppOpenAd();
    frame();
    auto advert = fakes->primary->app_opens.back();
    controller->OnAppStateChanged(ho::AppState::foreground);
    frame();
    controller->OnAppStateChanged(ho::AppState::foreground);
    frame();
    EXPECT_EQ(advert->shows, 1) << "it cannot be shown twice";
    // Stands for a network that would allow the same advert again. The return after it must play
    // it, while the background notice in between must not.
    advert->showable = true;
    controller->OnAppStateChanged(ho::AppState::background);
    frame();
    EXPECT_EQ(advert->shows, 1) << "leaving shows nothing";
    controller->OnAppStateChanged(ho::AppState::foreground);
    frame();
    EXPECT_EQ(advert->shows, 2) << "the network's can-show decides";
}

// Every full-screen load made at start is set to be refused, which shows that a refusal leaves the
// pointers null.
TEST_F(AdsTest, TheOtherPlatformAsksForEmptyUnitsAndItsRefusalsLeaveNothingHeld) {
    set_platform("other");
    for (auto format : {ho::AdFormat::interstitial, ho::AdFormat::rewarded, ho::AdFormat::rewarded_interstitial})
        fakes->primary->fill[format] = false;
    auto* controller = started_controller();
    for (const auto& [format, units] : fakes->primary->loaded_units)
        for (const auto& unit : units) EXPECT_EQ(unit, "") << ho::to_string(format);
    EXPECT_EQ(controller->interstitialAd, nullptr);
    EXPECT_EQ(controller->rewardedAd, nullptr);
    ASSERT_EQ(fakes->secondary->initialisations.size(), 1u);
    EXPECT_EQ(fakes->secondary->initialisations[0].game_id, "") << "no game identifier off Android and iPhone";
}

// The network's worker threads call in at once: initialisation and app-state notices from several
// threads while the main thread runs frames. Only the hand-off queue is shared; ThreadSanitizer
// holds the controller to that.
TEST_F(AdsTest, CallbackStormFromWorkerThreadsReachesTheMainThreadOnly) {
    auto* controller = make_controller();
    frame();
    // Loaded before the storm, so there is exactly one advert for all the foreground notices to
    // compete for.
    controller->RequestAndLoadAppOpenAd();
    frame();
    constexpr int threads = 6, notices = 40;
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        while (!go) std::this_thread::yield();
        fakes->primary->complete_initialisation();
    });
    // Each thread alternates between the two states, and odd threads begin with the opposite one:
    // at i = 0, thread 0 sends foreground while thread 1 sends background. Six threads of 40 make
    // 240 notices.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < notices; ++i)
                fakes->primary->notify_app_state(i % 2 == t % 2 ? ho::AppState::foreground : ho::AppState::background);
        });
    // Raised once all the workers exist. Until then they spin on it, so that they call in together
    // and not one after another.
    go = true;
    // The main thread keeps using the controller meanwhile, as the menu and the level screen do.
    for (int i = 0; i < 20; ++i) {
        frame();
        controller->HideBanner();
        controller->ShowBanner();
        controller->ShowAppOpenAd();
    }
    for (auto& w : workers) w.join();
    // With the workers joined, the first frame runs whatever is still queued and the second lets
    // the start-up's loads answer, as in started_controller.
    frame();
    frame();
    EXPECT_EQ(count_logged("Initialization complete."), 2);
    // The sum has to be exactly 240: a lost notice or one handled twice would show here, whatever
    // order they arrived in.
    EXPECT_EQ(count_logged("App State is Foreground") + count_logged("App State is Background"), threads * notices);
    EXPECT_EQ(fakes->primary->app_opens.back()->shows, 1) << "the one advert played once";
    EXPECT_NE(controller->interstitialAd, nullptr) << "the start-up ran";
}

}  // namespace
