// The secondary network's adapters: the game identifier, the loads once it has started, reloads,
// and the rewarded placement's payout.

#include "ads_fixture.h"

namespace {

using test::AdsTest;

// In test mode both phones use the identifier supplied by the network, here the fake's 1000001. In
// live mode each takes its own field from the controller, and any other platform gets an empty one
// in either mode.
TEST_F(AdsTest, TheGameIdentifierFollowsTestModeOnAndroidAndIphone) {
    struct Case {
        const char* platform;
        bool test;
        const char* game_id;
    };
    const Case cases[] = {{"android", true, "1000001"}, {"iphone", true, "1000001"}, {"android", false, "2000002"},
                          {"iphone", false, "3000003"},  {"other", true, ""},          {"other", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.test ? " test" : " live"));
        // Must come before make_controller, since the network is started while the controller is
        // being made.
        set_platform(c.platform);
        fakes->secondary->initialisations.clear();
        // The fields are filled through this callback so that they are set before the initialiser
        // reads them.
        auto* controller = make_controller([&](game::AdsController& a) {
            a.Test = c.test;
            a.Andriod_SecondaryAD_ID = "2000002";
            a.IOS_SecondaryAD_ID = "3000003";
        });
        // An ASSERT, because the next lines index the first entry and would read past the end of
        // an empty list.
        ASSERT_EQ(fakes->secondary->initialisations.size(), 1u);
        EXPECT_EQ(fakes->secondary->initialisations[0].game_id, c.game_id);
        EXPECT_EQ(fakes->secondary->initialisations[0].test, c.test);
        // Removed, with a frame to carry it out, so that the next pass starts with a sole
        // controller and not with a duplicate.
        world.destroy(&controller->object());
        frame();
    }
}

TEST_F(AdsTest, TheNetworkStartsOncePerRunAndNotWhereItIsUnsupported) {
    make_controller();
    // The fake does not set this by itself; the test plays the part of a network that has finished
    // starting.
    fakes->secondary->initialised = true;
    world.create_empty_scene("menu", 0);
    make_controller();  // the duplicate's initialiser
    EXPECT_EQ(fakes->secondary->initialisations.size(), 1u);

    // Cleared again so that the missing support alone can hold the start back. The count stays at
    // the 1 left by the first controller.
    fakes->secondary->initialised = false;
    fakes->secondary->supported = false;
    world.create_empty_scene("menu", 0);
    make_controller();
    EXPECT_EQ(fakes->secondary->initialisations.size(), 1u);
}

TEST_F(AdsTest, StartedTheNetworkLoadsRewardedInterstitialAndBannerAndSkipsAMissingOne) {
    struct Case {
        test::Adapters present;
        // Compared as a whole, so the order counts and an unexpected extra load fails too.
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {{}, {"load Rewarded_Android", "load Interstitial_Android", "load_banner Banner_Android"}},
        {{.interstitial = false}, {"load Rewarded_Android", "load_banner Banner_Android"}},
        {{.banner = false, .rewarded = false}, {"load Interstitial_Android"}},
    };
    for (const auto& c : cases) {
        // Cleared before the controller is made and not again before the check, so a load sent
        // ahead of the completion callback would show up as an extra entry.
        fakes->secondary->calls.clear();
        fakes->secondary->initialisations.clear();
        auto* controller = make_controller({}, c.present);
        frame();  // the banner takes its placement on its first frame
        // Called straight on the listener that the initialiser registered, without waiting for a
        // frame; the loads must be sent within this call.
        fakes->secondary->init_listener->OnInitializationComplete();
        EXPECT_EQ(fakes->secondary->calls, c.loads);
        EXPECT_TRUE(logged("Secondary network initialization complete."));
        world.destroy(&controller->object());
        frame();
    }
}

TEST_F(AdsTest, AFailedStartIsLoggedAndNotRetried) {
    make_controller();
    // The failure leaves the single start as it was and sends no load: the placements are
    // requested only from the completion callback.
    fakes->secondary->init_listener->OnInitializationFailed(ho::SecondaryInitError::invalid_argument, "no game id");
    EXPECT_TRUE(logged("Secondary network Initialization Failed: INVALID_ARGUMENT - no game id"));
    EXPECT_EQ(fakes->secondary->initialisations.size(), 1u);
    EXPECT_TRUE(fakes->secondary->calls.empty());
}

// A payout needs both the adapter's own placement and the completed state. Each of the other rows
// breaks one of the two: skipped and unknown have the right placement, and the interstitial row
// has the right state.
TEST_F(AdsTest, TheRewardedCompletionPaysOnlyForItsOwnPlacementSatOutToTheEnd) {
    struct Case {
        const char* placement;
        ho::ShowCompletionState state;
        bool pays;
    };
    const Case cases[] = {
        {"Rewarded_Android", ho::ShowCompletionState::completed, true},
        {"Rewarded_Android", ho::ShowCompletionState::skipped, false},
        {"Rewarded_Android", ho::ShowCompletionState::unknown, false},
        {"Interstitial_Android", ho::ShowCompletionState::completed, false},
    };
    auto* controller = make_controller();
    auto* rewarded = controller->object().get_component<game::SecondaryRewarded>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " " + ho::to_string(c.state));
        // Every pass begins at 120, so a payout of 50 gives 170 and no payout leaves 120, whatever
        // the pass before did.
        set_coins(120);
        fakes->secondary->calls.clear();
        log.clear();
        rewarded->OnAdsShowComplete(c.placement, c.state);
        EXPECT_EQ(coins(), c.pays ? 170 : 120);
        // The next advert is requested only together with a payout; the other endings must send
        // nothing at all.
        EXPECT_EQ(fakes->secondary->calls, c.pays ? std::vector<std::string>{"load Rewarded_Android"}
                                                  : std::vector<std::string>{});
        EXPECT_EQ(logged("Secondary network rewarded ad completed"), c.pays);
        EXPECT_FALSE(logged("Loading Ad: Rewarded_Android")) << "the reload after a payout is not logged";
        // A payout leaves its overlay object behind. It is removed here so that the following pass
        // does not begin with it; the handle gives null when there is none.
        if (ho::Object* given = controller->obrewardgiven.get()) world.destroy(given);
        frame();
    }
}

TEST_F(AdsTest, TheRewardedPlacementReloadsWhenAShowStartsOrIsClicked) {
    auto* controller = make_controller();
    auto* rewarded = controller->object().get_component<game::SecondaryRewarded>();
    rewarded->ShowAd();
    EXPECT_FALSE(logged("Showing Ad: Rewarded_Android")) << "the rewarded show is not logged";
    rewarded->OnAdsShowStart("Rewarded_Android");
    rewarded->OnAdsShowClick("Rewarded_Android");
    // The show comes first, then one load from the start callback and one from the click. The
    // start already asks for the next advert, without waiting for this one to end.
    const std::vector<std::string> expected = {"show Rewarded_Android", "load Rewarded_Android", "load Rewarded_Android"};
    EXPECT_EQ(fakes->secondary->calls, expected);
    // These two reloads are logged, unlike the one that follows a payout.
    EXPECT_EQ(count_logged("Loading Ad: Rewarded_Android"), 2);
}

TEST_F(AdsTest, TheInterstitialReloadsAfterEveryShowWhateverItsEnding) {
    auto* controller = make_controller();
    auto* interstitial = controller->object().get_component<game::SecondaryIntertisial>();
    for (auto state : {ho::ShowCompletionState::completed, ho::ShowCompletionState::skipped, ho::ShowCompletionState::unknown})
        interstitial->OnAdsShowComplete("anything", state);
    EXPECT_EQ(std::count(fakes->secondary->calls.begin(), fakes->secondary->calls.end(), "load Interstitial_Android"), 3);
}

TEST_F(AdsTest, AdapterFailuresAreLoggedWithTheNetworksErrorNames) {
    auto* controller = make_controller();
    auto* interstitial = controller->object().get_component<game::SecondaryIntertisial>();
    auto* rewarded = controller->object().get_component<game::SecondaryRewarded>();
    interstitial->OnAdsFailedToLoad("Interstitial_Android", ho::SecondaryLoadError::no_fill, "empty");
    interstitial->OnAdsShowFailure("Interstitial_Android", ho::SecondaryShowError::not_ready, "not loaded");
    rewarded->OnAdsFailedToLoad("Rewarded_Android", ho::SecondaryLoadError::timeout, "slow");
    rewarded->OnAdsShowFailure("Rewarded_Android", ho::SecondaryShowError::no_connection, "offline");
    rewarded->OnAdsAdLoaded("Rewarded_Android");
    // The two adapters word a load error differently: the interstitial puts the colon after Ad
    // Unit and a dash before the error name, while the rewarded one puts the colon after the
    // placement. One shared format would break this test.
    for (const char* line : {"Error loading Ad Unit: Interstitial_Android - NO_FILL - empty",
                             "Error showing Ad Unit Interstitial_Android: NOT_READY - not loaded",
                             "Error loading Ad Unit Rewarded_Android: TIMEOUT - slow",
                             "Error showing Ad Unit Rewarded_Android: NO_CONNECTION - offline", "Ad Loaded: Rewarded_Android"})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(AdsTest, PlacementsByPlatformAndTheBannerAlwaysAndroids) {
    struct Case {
        const char* platform;
        const char* interstitial;
        const char* rewarded;
    };
    const Case cases[] = {{"android", "Interstitial_Android", "Rewarded_Android"},
                          {"iphone", "Interstitial_iOS", "Rewarded_iOS"},
                          {"other", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        set_platform(c.platform);
        auto* controller = make_controller();
        // The interstitial and rewarded placements could be read without it, but the banner fills
        // its own during this frame.
        frame();
        EXPECT_EQ(controller->object().get_component<game::SecondaryIntertisial>()->_adUnitId, c.interstitial);
        EXPECT_EQ(controller->object().get_component<game::SecondaryRewarded>()->_adUnitId, c.rewarded);
        // Kept out of the table because it does not vary: even on the platform where the other two
        // are empty, the banner keeps this name.
        EXPECT_EQ(controller->object().get_component<game::SecondaryBannerAd>()->_adUnitId, "Banner_Android");
        // The fake starts at center, so this value must have come from the adapter. The fake is
        // kept between passes, so it is the first pass that proves it.
        EXPECT_EQ(fakes->secondary->banner_position, ho::SecondaryBannerPosition::top_center);
        world.destroy(&controller->object());
        frame();
    }
}

TEST_F(AdsTest, TheSecondaryBannerLogsItsLoadError) {
    auto* controller = make_controller();
    frame();
    controller->object().get_component<game::SecondaryBannerAd>()->LoadBanner();
    // The fake never reports a result itself, so the test fires the error handler that LoadBanner
    // passed along. Before that call there would be no handler to run.
    fakes->secondary->banner_load.on_error("no banner today");
    EXPECT_TRUE(logged("Banner Error: no banner today"));
}

}  // namespace
