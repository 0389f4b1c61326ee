// Showing full-screen adverts: the internet check, the overlays, the wait in game time, the order
// of preference between the two networks, and the 50 coins a reward pays.

#include "ads_fixture.h"

namespace {

using test::AdsTest;

TEST_F(AdsTest, OfflineRewardedPressedTwiceGivesOneNoInternetOverlayAndNothingElse) {
    auto* controller = started_controller();
    go_offline();
    // Taken before the presses, so the equal count at the end shows that neither press left a
    // delayed show waiting.
    const auto routines = world.running_routine_count();
    controller->ShowRewardedAd();
    frame();
    controller->ShowRewardedAd();
    frame();
    EXPECT_EQ(overlays_named("No Internet"), 1);
    EXPECT_EQ(overlays_named("Loading"), 0);
    EXPECT_EQ(world.running_routine_count(), routines);
}

TEST_F(AdsTest, OfflineInterstitialAndRewardedInterstitialDoNothingAtAll) {
    auto* controller = started_controller();
    go_offline();
    // Overlays appear as objects in the world, so an unchanged total rules out all of them at
    // once, whatever their names.
    const auto objects = world.objects().size();
    controller->ShowInterstitialAd();
    controller->ShowInterstitialAd_SecondaryPriority();
    controller->ShowRewardedInterstitialAd();
    // Three seconds outlast the default two-second delay, so a show that was merely postponed
    // would be caught as well.
    seconds(3);
    EXPECT_EQ(world.objects().size(), objects);
    EXPECT_EQ(fakes->primary->interstitials.back()->shows, 0);
    EXPECT_EQ(std::count(fakes->secondary->calls.begin(), fakes->secondary->calls.end(), "show Interstitial_Android"), 0);
}

TEST_F(AdsTest, TheLoadingOverlayGoesInTheFrameTheInterstitialIsAskedToShow) {
    auto* controller = started_controller();
    auto advert = fakes->primary->interstitials.back();
    controller->ShowInterstitialAd();
    frame();
    EXPECT_EQ(overlays_named("Loading"), 1);
    // The single frame above and these 114 make 115 frames, about 1.92 s, just short of the
    // two-second delay. The 12 frames further down bring the total to 127, about 2.12 s, so the
    // show must fall between the two checks.
    seconds(1.9);
    EXPECT_EQ(advert->shows, 0);
    EXPECT_EQ(overlays_named("Loading"), 1);
    seconds(0.2);
    EXPECT_EQ(advert->shows, 1);
    EXPECT_EQ(overlays_named("Loading"), 0);
}

TEST_F(AdsTest, AnInterstitialThePrimaryCannotShowGoesToTheSecondaryNetwork) {
    auto* controller = started_controller();
    auto advert = fakes->primary->interstitials.back();
    controller->ShowInterstitialAd();
    seconds(2.1);
    ASSERT_EQ(advert->shows, 1);
    // Drops the calls made during start-up and the first show, so the exact comparison below sees
    // only what the second request caused.
    fakes->secondary->calls.clear();
    controller->ShowInterstitialAd();
    seconds(2.1);
    EXPECT_EQ(advert->shows, 1);
    EXPECT_EQ(fakes->secondary->calls, std::vector<std::string>{"show Interstitial_Android"});
    EXPECT_TRUE(logged("Showing Ad: Interstitial_Android"));
}

TEST_F(AdsTest, SecondaryFirstAsksTheSecondaryEvenUnloadedAndLeavesThePrimaryAlone) {
    auto* controller = started_controller();
    fakes->secondary->calls.clear();  // no placement has answered its load
    controller->ShowInterstitialAd_SecondaryPriority();
    seconds(2.1);
    // Comparing the whole list, not searching it, also shows that no load was sent ahead of the
    // show.
    EXPECT_EQ(fakes->secondary->calls, std::vector<std::string>{"show Interstitial_Android"});
    EXPECT_EQ(fakes->primary->interstitials.back()->shows, 0);
}

TEST_F(AdsTest, WithoutASecondaryInterstitialTheSecondaryFirstShowFallsBackOnThePrimary) {
    // Only the interstitial adapter is left out; the other members of Adapters keep their default
    // of true.
    auto* controller = started_controller({}, {.interstitial = false});
    controller->ShowInterstitialAd_SecondaryPriority();
    seconds(2.1);
    EXPECT_EQ(fakes->primary->interstitials.back()->shows, 1);
}

TEST_F(AdsTest, AShownPrimaryRewardedVideoIsOfferedAgainWithoutFallingBack) {
    auto* controller = started_controller();
    // Held before the presses so that both shows are counted on the same advert. An interstitial
    // differs: its second request leaves the count at 1 and goes to the secondary network.
    auto advert = fakes->primary->rewardeds.back();
    for (int press = 0; press < 2; ++press) {
        controller->ShowRewardedAd();
        seconds(2.1);
    }
    EXPECT_EQ(advert->shows, 2);
    EXPECT_EQ(std::count(fakes->secondary->calls.begin(), fakes->secondary->calls.end(), "show Rewarded_Android"), 0);
}

TEST_F(AdsTest, ARewardedVideoOnEitherNetworkPaysFiftyWhateverTheNetworkReports) {
    auto* controller = started_controller();
    struct Case {
        const char* network;
        std::function<void()> watch;
    };
    const Case cases[] = {
        {"primary",
         [&] {
             controller->ShowRewardedAd();
             seconds(2.1);
             fakes->primary->rewardeds.back()->pay(7.5);
             EXPECT_TRUE(logged("Rewarded ad granted a reward: 7.5"));
         }},
        {"secondary",
         [&] {
             controller->ShowRewardedAd_SecondaryPriority();
             seconds(2.1);
             // A failed ASSERT in a lambda returns from the lambda only. The loop below would
             // still run its own checks for this case.
             ASSERT_NE(fakes->secondary->show_listener, nullptr);
             // The secondary network reports no amount, only that the placement was watched to
             // completion; that alone earns the coins.
             fakes->secondary->show_listener->OnAdsShowComplete("Rewarded_Android", ho::ShowCompletionState::completed);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        // Reset for each case, so both expect 120 + 50 = 170. Without it the second case would
        // start from 170.
        set_coins(120);
        c.watch();
        EXPECT_EQ(coins(), 170);
        EXPECT_EQ(overlays_named("Reward Given"), 1);
        // Removes this case's overlay, so that the count of one in the next case can only come
        // from its own reward.
        controller->obrewardgiven->get_component<game::AdOverlay>()->Dismiss();
        frame();
    }
}

TEST_F(AdsTest, ARewardedVideoClosedEarlyPaysNothing) {
    auto* controller = started_controller();
    set_coins(120);
    controller->ShowRewardedAd();
    seconds(2.1);
    ASSERT_EQ(fakes->primary->rewardeds.back()->shows, 1);
    fakes->primary->rewardeds.back()->on_full_screen_closed();  // closed before it paid
    frame();
    EXPECT_EQ(coins(), 120);
    EXPECT_EQ(overlays_named("Reward Given"), 0);
}

TEST_F(AdsTest, NeitherNetworkWithARewardedVideoGivesTheNoVideoOverlayOnce) {
    // Must be set before the controller starts, because start-up already loads a rewarded video.
    fakes->primary->fill[ho::AdFormat::rewarded] = false;
    auto* controller = started_controller({}, {.rewarded = false});
    controller->ShowRewardedAd();
    // Both presses fall before the first frame, and both have outlived their delay by the check,
    // so the single overlay is shared and not just the first of two to arrive.
    controller->ShowRewardedAd();
    seconds(2.1);
    EXPECT_EQ(overlays_named("No Video"), 1);
    EXPECT_EQ(overlays_named("Loading"), 0);
}

TEST_F(AdsTest, TheRewardedInterstitialPaysFiftyWithOneRewardGivenOverlay) {
    auto* controller = started_controller();
    set_coins(120);
    controller->ShowRewardedInterstitialAd();
    frame();
    EXPECT_EQ(overlays_named("Rewarded Interstitial"), 1);
    EXPECT_EQ(overlays_named("Loading"), 0);
    seconds(2.1);
    auto advert = fakes->primary->rewarded_interstitials.back();
    ASSERT_EQ(advert->shows, 1);
    // The paid event comes first on purpose: it tells the game what the advert earned, while pay()
    // is the player's reward. Coins end at 120 + 50 = 170; paying for both events would give 220.
    advert->on_paid(ho::AdValue{"EUR", 3000});
    advert->pay(1.0);
    frame();
    EXPECT_EQ(coins(), 170);
    EXPECT_EQ(overlays_named("Reward Given"), 1) << "the paid event and the reward share one overlay";
}

TEST_F(AdsTest, WithoutARewardedInterstitialThePlainSecondaryInterstitialPlaysAndPaysNothing) {
    fakes->primary->fill[ho::AdFormat::rewarded_interstitial] = false;
    auto* controller = started_controller();
    set_coins(120);
    fakes->secondary->calls.clear();
    controller->ShowRewardedInterstitialAd();
    seconds(2.1);
    EXPECT_EQ(fakes->secondary->calls, std::vector<std::string>{"show Interstitial_Android"});
    // Reports completion just as the rewarded test does, but for the interstitial placement, so
    // the unchanged coins show that finishing an advert is not enough to be paid.
    fakes->secondary->show_listener->OnAdsShowComplete("Interstitial_Android", ho::ShowCompletionState::completed);
    EXPECT_EQ(coins(), 120);
}

TEST_F(AdsTest, TimeStoppedAtTheRequestHoldsTheShowUntilItRunsAgain) {
    auto* controller = started_controller();
    auto advert = fakes->primary->interstitials.back();
    world.set_time_scale(0.0f);
    controller->ShowInterstitialAd();
    // Runs 600 frames in which game time stands still, so none of the delay is used up. After the
    // scale returns to 1 the full two seconds must still pass, which the 2.1 s below cover.
    seconds(10);
    EXPECT_EQ(advert->shows, 0);
    EXPECT_EQ(overlays_named("Loading"), 1) << "the overlay waits in game time too";
    world.set_time_scale(1.0f);
    seconds(2.1);
    EXPECT_EQ(advert->shows, 1);
    EXPECT_EQ(overlays_named("Loading"), 0);
}

TEST_F(AdsTest, TwoRequestsWithinTheDelayShareTheLoadingOverlayAndMakeTwoAttempts) {
    auto* controller = started_controller();
    fakes->secondary->calls.clear();
    controller->ShowInterstitialAd();
    // The second request comes about half a second after the first, so the attempts fall due near
    // 2.0 s and 2.5 s. The run ends near 2.6 s, after both.
    seconds(0.5);
    controller->ShowInterstitialAd();
    frame();
    EXPECT_EQ(overlays_named("Loading"), 1);
    seconds(2.1);
    EXPECT_EQ(fakes->primary->interstitials.back()->shows, 1);
    EXPECT_EQ(fakes->secondary->calls, std::vector<std::string>{"show Interstitial_Android"})
        << "the second attempt finds the primary advert spent";
}

TEST_F(AdsTest, AListenerOnTheClosedEventLoadsTheNextInterstitialForTheNextPause) {
    auto* controller = started_controller([](game::AdsController& a) {
        // The listener is authored as data: a target object, a component class name and a method
        // name. It points back at the controller's own object, and is set while that object is
        // still switched off.
        a.OnAdClosedEvent = {{ho::Ref<ho::Object>(&a.object()), "AdsController", "RequestAndLoadInterstitialAd", {}}};
    });
    controller->ShowInterstitialAd();
    seconds(2.1);
    // Kept apart because back() will name a different advert once the closed event has loaded the
    // next one.
    auto first = fakes->primary->interstitials.back();
    first->on_full_screen_closed();
    frame();
    // One advert comes from start-up and one from the closed event. ASSERT stops here if the
    // reload failed, since the rest would otherwise test the spent advert.
    ASSERT_EQ(fakes->primary->interstitials.size(), 2u);
    EXPECT_EQ(controller->interstitialAd, fakes->primary->interstitials.back());
    controller->ShowInterstitialAd();
    seconds(2.1);
    EXPECT_EQ(fakes->primary->interstitials.back()->shows, 1) << "the second pause is served by the primary again";
}

}  // namespace
