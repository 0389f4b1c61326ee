// The local secondary network as the secondary adapters meet it: initialisation with a game
// identifier, placements loaded and shown through listeners on the main thread, a rewarded show that
// completes only when sat out, and a banner.

#include "ads_test_support.h"

#include "platform/ads/local_secondary_network.h"

#include <thread>

using namespace ho;
using namespace ads_test;

namespace {

// Records every listener call as a line, and on which thread it came.
class Recorder : public SecondaryInitListener, public SecondaryLoadListener, public SecondaryShowListener {
public:
    void OnInitializationComplete() override { note("init complete"); }
    // The message is dropped here and in the two failure calls below, so the comparisons depend on
    // the error's name and not on its wording.
    void OnInitializationFailed(SecondaryInitError e, const std::string& m) override { note(std::string("init failed ") + to_string(e)); }
    void OnAdsAdLoaded(const std::string& p) override { note("loaded " + p); }
    void OnAdsFailedToLoad(const std::string& p, SecondaryLoadError e, const std::string&) override {
        note("load failed " + p + " " + to_string(e));
    }
    void OnAdsShowFailure(const std::string& p, SecondaryShowError e, const std::string&) override {
        note("show failed " + p + " " + to_string(e));
    }
    void OnAdsShowStart(const std::string& p) override { note("start " + p); }
    void OnAdsShowClick(const std::string& p) override { note("click " + p); }
    void OnAdsShowComplete(const std::string& p, ShowCompletionState s) override { note("complete " + p + " " + to_string(s)); }

    std::vector<std::string> heard;
    bool off_main_thread = false;

private:
    void note(std::string line) {
        if (std::this_thread::get_id() != main) off_main_thread = true;
        heard.push_back(std::move(line));
    }
    // Taken when the Recorder is built, so build it on the thread that runs the frames, or calls
    // on that thread would count as strays.
    std::thread::id main = std::this_thread::get_id();
};

class AdsSecondary : public AdsWorld {
protected:
    SecondaryAdNetwork& secondary() { return services->secondary(); }
    // Leaves the network initialised and the recorder empty, so a test's expected lines begin
    // after "init complete". ASSERT_TRUE returns from the function it stands in, so a failure ends
    // this helper and not the calling test.
    void start() {
        secondary().initialize("1234567", true, &recorder);
        frames(30);
        ASSERT_TRUE(secondary().is_initialized());
        recorder.heard.clear();
    }
    // The 30 frames give the answer time to arrive, and its line stays in recorder.heard. Tests
    // that compare only what a show reports clear the recorder after calling this.
    void load(const char* placement) {
        secondary().load(placement, &recorder);
        frames(30);
    }
    Recorder recorder;
};

TEST_F(AdsSecondary, InitialisesOnceAndAnswersOnTheMainThread) {
    EXPECT_TRUE(secondary().is_supported());
    secondary().initialize("1234567", true, &recorder);
    // Comes before any frame has run. One "init complete" and test_mode() still true show that
    // this second call neither adds an answer nor replaces the first call's mode.
    secondary().initialize("7654321", false, &recorder);
    frames(30);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"init complete"});
    EXPECT_FALSE(recorder.off_main_thread);
    EXPECT_TRUE(secondary().test_mode());
    EXPECT_EQ(secondary().test_game_id().size(), 7u);
}

TEST_F(AdsSecondary, AnEmptyGameIdentifierFailsAndTheOtherPlatformIsNotServed) {
    secondary().initialize("", false, &recorder);
    frames(30);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"init failed INVALID_ARGUMENT"});
    EXPECT_FALSE(secondary().is_initialized());

    settings({{"ads", {{"platform", "other"}}}});
    EXPECT_FALSE(secondary().is_supported());
}

TEST_F(AdsSecondary, LoadsAnswerWithTheNamesTheAdaptersLog) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        bool go_offline;
        const char* placement;
        const char* heard;
    };
    const Case cases[] = {
        {"served", nlohmann::json::object(), false, "Rewarded_Android", "loaded Rewarded_Android"},
        {"unknown placement", nlohmann::json::object(), false, "Rewarded_Elsewhere", "load failed Rewarded_Elsewhere INVALID_ARGUMENT"},
        {"empty placement", nlohmann::json::object(), false, "", "load failed  INVALID_ARGUMENT"},
        {"no fill", {{"ads", {{"secondary", {{"fill", {{"interstitial", 0.0}}}}}}}}, false, "Interstitial_iOS",
         "load failed Interstitial_iOS NO_FILL"},
        {"failure code", {{"ads", {{"secondary", {{"failure_code", 5}}}}}}, false, "Interstitial_Android",
         "load failed Interstitial_Android TIMEOUT"},
        {"offline", nlohmann::json::object(), true, "Rewarded_iOS", "load failed Rewarded_iOS INTERNAL_ERROR"},
        {"own placements", {{"ads", {{"secondary", {{"placements", {{"Bonus", "rewarded"}}}}}}}}, false, "Bonus", "loaded Bonus"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to replace the previous case's overrides, not merge with them: "own placements"
        // names no failure_code, yet it comes after the case that sets one and still expects its
        // load to succeed.
        settings(c.settings);
        // Set in both directions on each pass, because "offline" is followed by a case that needs
        // the network back.
        world.service<Device>().force_reachability(c.go_offline ? Reachability::not_reachable : Reachability::local_network);
        recorder.heard.clear();
        load(c.placement);
        EXPECT_EQ(recorder.heard, std::vector<std::string>{c.heard});
    }
}

TEST_F(AdsSecondary, ARewardedShowCompletesOnlyWhenSatOutAndEveryShowNeedsItsOwnLoad) {
    settings({{"ads", {{"secondary", {{"countdown", 1.0}}}}}});
    start();
    struct Case {
        const char* name;
        int frames_before_close;
        const char* ending;
    };
    // With the countdown at 1.0, closing after 30 frames comes too early and reports SKIPPED,
    // while 61 frames outlast it and report COMPLETED.
    for (const Case& c : {Case{"skipped", 30, "complete Rewarded_Android SKIPPED"}, Case{"sat out", 61, "complete Rewarded_Android COMPLETED"}}) {
        SCOPED_TRACE(c.name);
        // A show uses up its load, so each pass loads again. The show after the loop has no load
        // of its own and gets NOT_READY.
        load("Rewarded_Android");
        recorder.heard.clear();
        secondary().show("Rewarded_Android", &recorder);
        frames(c.frames_before_close);
        ASSERT_TRUE(services->showing());
        EXPECT_EQ(services->showing()->network, AdNetwork::secondary);
        ASSERT_TRUE(press("Advert", "close"));
        frames(1);
        EXPECT_EQ(recorder.heard, (std::vector<std::string>{"start Rewarded_Android", c.ending}));
    }
    recorder.heard.clear();
    secondary().show("Rewarded_Android", &recorder);
    frames(1);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"show failed Rewarded_Android NOT_READY"});
}

TEST_F(AdsSecondary, AnInterstitialCompletesWhenClosedAndReportsItsClick) {
    start();
    load("Interstitial_Android");
    recorder.heard.clear();
    secondary().show("Interstitial_Android", &recorder);
    // No frame runs between show() and the two presses, so the advert's buttons must exist as soon
    // as show() returns. The three lines are compared after a single frame, in the order things
    // happened.
    ASSERT_TRUE(press("Advert", "click"));
    ASSERT_TRUE(press("Advert", "close"));
    frames(1);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"start Interstitial_Android", "click Interstitial_Android",
                                                        "complete Interstitial_Android COMPLETED"}));
}

TEST_F(AdsSecondary, ShowsThatCannotPlaySayWhy) {
    // Asked before initialisation. Its answer is not compared, since start() empties the recorder;
    // the rest of the test shows that initialising and showing still work afterwards.
    secondary().show("Interstitial_Android", &recorder);
    frames(1);
    start();
    secondary().show("Banner_Android", &recorder);
    load("Interstitial_Android");
    // Both placements are loaded so that the second show fails because the first is on screen, and
    // not as NOT_READY.
    load("Interstitial_iOS");
    secondary().show("Interstitial_Android", &recorder);
    secondary().show("Interstitial_iOS", &recorder);
    frames(1);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"show failed Banner_Android INVALID_ARGUMENT", "loaded Interstitial_Android",
                                                        "loaded Interstitial_iOS", "start Interstitial_Android",
                                                        "show failed Interstitial_iOS ALREADY_SHOWING"}));
}

TEST_F(AdsSecondary, AListenerDestroyedBeforeItsAnswerHearsNothing) {
    start();
    auto gone = std::make_unique<Recorder>();
    secondary().load("Rewarded_Android", gone.get());
    // The network was given a bare pointer, so the answer has to be dropped once the listener is
    // gone. The second load uses a live listener to prove that answers did go out during these
    // frames.
    gone.reset();
    secondary().load("Rewarded_iOS", &recorder);
    frames(30);  // a call into the freed listener would be a use after free
    EXPECT_TRUE(static_cast<LocalSecondaryNetwork&>(secondary()).loaded("Rewarded_Android")) << "the load itself went through";
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"loaded Rewarded_iOS"});
}

TEST_F(AdsSecondary, TheBannerShowsAtItsPositionOnceLoadedAndHidesWithoutUnloading) {
    start();
    std::vector<std::string> events;
    secondary().set_banner_position(SecondaryBannerPosition::bottom_center);
    secondary().load_banner("Banner_Android", {[&] { events.push_back("loaded"); }, [&](const std::string& m) { events.push_back(m); }});
    // Asked for while the load is still pending: nothing is on screen until the load finishes, and
    // then the banner appears without another call.
    secondary().show_banner("Banner_Android", {nullptr, [&] { events.push_back("shown"); }, [&] { events.push_back("hidden"); }});
    EXPECT_TRUE(services->banners().empty());
    frames(30);
    auto shown = services->banners();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].network, AdNetwork::secondary);
    // y is the strip's top edge measured downwards: a 75 high banner on a 720 high screen starts
    // at 645.
    EXPECT_FLOAT_EQ(shown[0].y, 720.0f - 75.0f);
    secondary().hide_banner();
    EXPECT_TRUE(services->banners().empty());
    secondary().show_banner("Banner_Android", {nullptr, [&] { events.push_back("shown"); }, nullptr});
    frames(1);
    EXPECT_EQ(services->banners().size(), 1u) << "hiding keeps it loaded";
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "shown", "hidden", "shown"}));
}

}  // namespace
