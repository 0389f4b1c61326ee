// The adverts as a player meets them, through the game's own binary and its headless scripts:
// the menu's banner, the consent form, an interstitial on pausing, free coins, going offline.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Runs the real game as a separate process for a set number of frames and judges it by the JSON
// dump it prints. To look at two moments of one script, a test runs it twice with different frame
// counts, since a run gives one dump, at its end.
class AdsScripts : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("ads-script"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A fresh store each time: the consent form is met again.
    nlohmann::json run(const char* script, int frames, const char* settings = nullptr) {
        // Wiped on each run and not just for each test, so a second run in the same test starts
        // without the first one's saved answer or coins.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The paths stand in single quotes so that a space in one does not split the argument.
        std::string args = "--headless --dump --frames " + std::to_string(frames) + " --prefs '" +
                           (folder / "prefs.db").string() + "' --script '" + std::string(HO_CONTENT_DIR) +
                           "/scripts/" + script + "'";
        if (settings) {
            test::write_file(folder / "settings.json", settings);
            args += " --settings '" + (folder / "settings.json").string() + "'";
        }
        auto result = test::run_game(args, folder);
        EXPECT_EQ(result.exit_code, 0) << script << "\n" << result.err;
        // The helper returns a value, so it cannot use ASSERT, which needs a void function. A
        // failed run gives a null document instead, and each test asserts against null before
        // reading it.
        if (result.exit_code != 0) return nullptr;
        return nlohmann::json::parse(result.out);
    }

    static bool has(const nlohmann::json& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    std::filesystem::path folder;
};

// By the end of this script the consent has been answered as well, and the start-up's interstitial
// and rewarded adverts are held ready.
TEST_F(AdsScripts, TheMenuShowsTheBannerOnceBothNetworksHaveStarted) {
    auto dump = run("ads_banner.txt", 240);
    ASSERT_FALSE(dump.is_null());
    const auto& ads = dump["ads"];
    EXPECT_EQ(ads["initialised"]["primary"], true);
    EXPECT_EQ(ads["initialised"]["secondary"], true);
    EXPECT_EQ(ads["banner"]["shown"], true);
    EXPECT_EQ(ads["banner"]["position"], "Bottom");
    EXPECT_EQ(ads["banner_rect"]["shown"], false);
    EXPECT_EQ(ads["held"]["interstitial"], true);
    EXPECT_EQ(ads["held"]["rewarded"], true);
    EXPECT_EQ(ads["held"]["app_open"], false) << "nothing loads an app-open advert at start";
    EXPECT_EQ(ads["consent"], "obtained");
}

// The menu's banner is up before the consent form is answered; what the player chooses reaches
// every request after, the banner's too.
TEST_F(AdsScripts, TheConsentAnswerDecidesWhetherAdvertsArePersonalised) {
    struct Case {
        const char* name;
        const char* script;  // null: the form is left unanswered
        const char* consent;
        bool personalised;
    };
    // The accepting script stopped before its accept (frame 90) is the pending case.
    const Case cases[] = {
        {"pending", nullptr, "required", false},
        {"accepted", "ads_banner.txt", "obtained", true},
        {"rejected", "ads_consent.txt", "obtained", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopping at frame 80, ten frames before the accept, leaves the form open; the other two
        // scripts run on past their answers.
        auto dump = c.script ? run(c.script, 240) : run("ads_banner.txt", 80);
        ASSERT_FALSE(dump.is_null());
        const auto& ads = dump["ads"];
        // "obtained" means that the player has answered, not what the answer was: accepting and
        // rejecting both end there, and `personalised` tells them apart.
        EXPECT_EQ(ads["consent"], c.consent);
        EXPECT_EQ(ads["personalised"], c.personalised) << "the last request";
        EXPECT_EQ(ads["banner"]["shown"], true);
        EXPECT_EQ(ads["banner"]["personalised"], c.personalised) << "the banner is asked for again after the answer";
    }
}

// The choice falls between frames 110 and 200 of one script, so the two runs see the form before
// and after it.
TEST_F(AdsScripts, AFreshStoreMeetsTheConsentFormUntilThePlayerChooses) {
    auto before = run("ads_consent.txt", 110);
    ASSERT_FALSE(before.is_null());
    EXPECT_EQ(before["ads"]["consent"], "required");
    EXPECT_TRUE(has(before["buttons"], "ConsentForm.accept")) << before["buttons"].dump();
    EXPECT_TRUE(has(before["buttons"], "ConsentForm.reject"));

    auto after = run("ads_consent.txt", 200);
    ASSERT_FALSE(after.is_null());
    EXPECT_EQ(after["ads"]["consent"], "obtained");
    EXPECT_FALSE(has(after["buttons"], "ConsentForm.accept")) << "the form is gone";
}

TEST_F(AdsScripts, ThePrivacySceneAsksAgainAndLeadsBackToTheMenu) {
    auto asked = run("ads_privacy.txt", 200);
    ASSERT_FALSE(asked.is_null());
    EXPECT_EQ(asked["scene"]["name"], "consent");
    EXPECT_EQ(asked["ads"]["consent"], "required") << "the stored answer is forgotten";
    EXPECT_TRUE(has(asked["buttons"], "ConsentForm.reject"));

    // The same script taken 100 frames further: the player has rejected this time and is back in
    // scene 0.
    auto back = run("ads_privacy.txt", 300);
    ASSERT_FALSE(back.is_null());
    EXPECT_EQ(back["scene"]["index"], 0);
    EXPECT_EQ(back["ads"]["consent"], "obtained");
    EXPECT_EQ(back["ads"]["consent_choice"], "rejected");
}

// The two dumps are 150 frames apart. In the first the loading overlay is up and no advert shows
// yet; in the second the overlay has given way to the advert.
TEST_F(AdsScripts, PausingFromPlayShowsTheLoadingOverlayThenAnInterstitial) {
    auto asked = run("ads_pause.txt", 540);
    ASSERT_FALSE(asked.is_null());
    EXPECT_EQ(asked["scene"]["index"], 1);
    EXPECT_EQ(asked["level_screen"]["panel"], 1);
    EXPECT_TRUE(has(asked["ads"]["overlays"], "loading")) << asked["ads"].dump();
    EXPECT_TRUE(asked["ads"]["showing"].is_null());

    auto shown = run("ads_pause.txt", 690);
    ASSERT_FALSE(shown.is_null());
    EXPECT_FALSE(has(shown["ads"]["overlays"], "loading"));
    EXPECT_EQ(shown["ads"]["showing"]["format"], "interstitial") << shown["ads"].dump();
    EXPECT_EQ(shown["ads"]["showing"]["network"], "primary");
    EXPECT_TRUE(has(shown["buttons"], "Advert.close"));
}

TEST_F(AdsScripts, FreeCoinsPlaysARewardedAdvertAndPaysFifty) {
    auto playing = run("ads_free_coins.txt", 300);
    ASSERT_FALSE(playing.is_null());
    EXPECT_EQ(playing["ads"]["showing"]["format"], "rewarded") << playing["ads"].dump();
    // The key may be absent in a fresh store, and a missing key would read as null, which differs
    // from 0. Hence contains() is asked first.
    EXPECT_FALSE(playing["prefs"].contains("coins") && playing["prefs"]["coins"] != 0);

    // Taken long after the advert began, when it is over: the coins are looked for here and must
    // still be missing while it plays.
    auto paid = run("ads_free_coins.txt", 2400);
    ASSERT_FALSE(paid.is_null());
    EXPECT_TRUE(paid["ads"]["showing"].is_null());
    EXPECT_EQ(paid["prefs"]["coins"], 50);
    EXPECT_TRUE(has(paid["ads"]["overlays"], "reward_given"));
}

TEST_F(AdsScripts, OnThePlatformWithoutIdentifiersEveryLoadIsRefusedAndNothingShows) {
    auto dump = run("ads_other_platform.txt", 400, R"({"ads": {"platform": "other"}})");
    ASSERT_FALSE(dump.is_null());
    const auto& ads = dump["ads"];
    for (const char* format : {"banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open"})
        EXPECT_EQ(ads["held"][format], false) << format;
    // The banner entry may be null here, so that is tested before its `shown` is read; either null
    // or not shown will do.
    EXPECT_FALSE(!ads["banner"].is_null() && ads["banner"]["shown"] == true);
    EXPECT_TRUE(ads["showing"].is_null());
    EXPECT_FALSE(dump["prefs"].contains("coins") && dump["prefs"]["coins"] != 0);
}

TEST_F(AdsScripts, OfflineFreeCoinsGivesOneNoInternetOverlay) {
    auto dump = run("ads_offline.txt", 240);
    ASSERT_FALSE(dump.is_null());
    // Compares the whole array, so a second copy of the overlay, or any other overlay beside it,
    // fails.
    EXPECT_EQ(dump["ads"]["overlays"], nlohmann::json::array({"no_internet"}));
    EXPECT_TRUE(dump["ads"]["showing"].is_null());
}

}  // namespace
