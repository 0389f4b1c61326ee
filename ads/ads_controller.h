#pragma once
// The game's one advertising component. It owns every advert of the primary network (a main banner,
// a rectangle banner, an interstitial, a rewarded video, a rewarded interstitial and an app-open
// advert), starts that network, plays the app-open advert when the app comes back to the
// foreground, and puts full-screen adverts in front of the player in a fixed order of preference
// between the two networks, paying 50 coins for a rewarded one.
//
// There is one: it sits on an object of the menu scene, survives every scene load, and every
// screen reaches it through Instance(world). A second one (the menu loaded again) removes its own
// object at creation. The secondary network's adapters sit on the same object.
//
// The primary network calls in from its worker thread for initialisation and app state only; both
// handlers log there and hand everything else to the main thread through the network's next-frame
// queue. Every other event arrives on the main thread.

#include "platform/ads/primary_ad_network.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "shell/wiring.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

enum class BannerAdType { Banner, SmartBanner, Leaderboard, IABBanner, MediumRectangle };
enum class BannerAdPosition { Top, Bottom, Center, TopRight, TopLeft, BottomRight, BottomLeft, Custom };
// The rectangle banner's position: the same members, a type of its own.
enum class BannerAdPositionRec { Top, Bottom, Center, TopRight, TopLeft, BottomRight, BottomLeft, Custom };

// An authored event: argument-less listeners, each a component's operation, as buttons bind them.
using AdEvent = std::vector<ho::ButtonBinding>;

class AdsController : public ho::ComponentOf<AdsController, wiring::AdsController> {
public:
    // Test Mode (`Test` itself is declared with the wiring): the networks' sample units.
    // Advertisment IDs Andriod
    std::string Andriod_Banner_ID;
    std::string Andriod_Intertisial_ID;
    std::string Andriod_Rewarded_ID;
    std::string Andriod_Rewarded_Int_ID;
    // Advertisment IDs IOS
    std::string IOS_Banner_ID;
    std::string IOS_Intertisial_ID;
    std::string IOS_Rewarded_ID;
    std::string IOS_Rewarded_Int_ID;

    BannerAdType BannerType = BannerAdType::Banner;
    BannerAdPosition BannerPosition = BannerAdPosition::Top;
    BannerAdPositionRec BannerPositionRec = BannerAdPositionRec::Top;

    std::chrono::system_clock::duration APPOPEN_TIMEOUT = std::chrono::hours(4);
    std::chrono::system_clock::time_point appOpenExpireTime{};
    std::shared_ptr<ho::AppOpenAd> appOpenAd;
    std::shared_ptr<ho::BannerView> bannerView;
    std::shared_ptr<ho::BannerView> bannerViewRec;
    std::shared_ptr<ho::InterstitialAd> interstitialAd;
    std::shared_ptr<ho::RewardedAd> rewardedAd;
    std::shared_ptr<ho::RewardedInterstitialAd> rewardedInterstitialAd;

    AdEvent OnAdLoadedEvent;
    AdEvent OnAdFailedToLoadEvent;
    AdEvent OnAdOpeningEvent;
    AdEvent OnAdClosedEvent;

    // The overlays' originals. They are authored under the controller's own object, switched off,
    // so they persist with it; a shown overlay is a copy made a root of the active scene.
    ho::Ref<ho::Object> AdloadingScreen;
    ho::Ref<ho::Object> nointernetconnect;
    ho::Ref<ho::Object> novideoload;
    ho::Ref<ho::Object> rewardgivenob;
    ho::Ref<ho::Object> reward_intob;
    // The live copy of each overlay; one destroyed since reads as none.
    ho::Ref<ho::Object> ob;
    ho::Ref<ho::Object> obnointernet;
    ho::Ref<ho::Object> obnovideo;
    ho::Ref<ho::Object> obrewardgiven;
    ho::Ref<ho::Object> obreward_int;

    void awake() override;
    void start() override;
    void update() override;
    void on_destroy() override;

    // ---- banners ----
    void RequestBannerAd();
    void RequestBannerAdRectangle();
    void ShowBanner();
    void HideBanner();
    void ShowBannerRec();
    void HideBannerAdRec() override;
    void DestroyBannerAd();

    // ---- loads of the full-screen formats ----
    void RequestAndLoadInterstitialAd();
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedAd();
    void RequestAndLoadRewardedInterstitialAd();

    // ---- the app-open advert ----
    bool IsAppOpenAdAvailable() const;
    void OnAppStateChanged(ho::AppState state);
    void RequestAndLoadAppOpenAd();
    void DestroyAppOpenAd();
    void ShowAppOpenAd();
    void OpenAdInspector();

    // ---- shows, in their order of preference between the networks ----
    void ShowInterstitialAd() override;
    void ShowInterstitialAd_SecondaryPriority() override;
    void ShowRewardedAd() override;
    void ShowRewardedAd_SecondaryPriority();
    void ShowRewardedInterstitialAd();
    void GivenRewardPrimary();
    void GivenRewardSecondary() override;

    void LoadConsentScene();

    static constexpr int reward_coins = 50;

private:
    ho::AdRequest CreateAdRequest();
    // The network's initialisation callback, on its worker thread: logs and hands the start-up to
    // the main thread. It never touches the controller there, which may be gone by then.
    static void HandleInitCompleteAction(ho::PrimaryAdNetwork& network, const ho::Ref<AdsController>& self,
                                         const ho::InitializationStatus& status);
    void start_up_after_init();
    std::string unit_id(const std::string& android, const std::string& ios, ho::AdFormat format);
    void attach_banner_events(ho::BannerView& banner);
    void attach_rectangle_events(ho::BannerView& banner);
    template <typename Ad>
    void attach_full_screen_events(Ad& ad);
    template <typename Ad>
    ho::AdLoadCallback<Ad> keep_in(std::shared_ptr<Ad> AdsController::*held,
                                   std::function<void(AdsController&, Ad&)> then = {});

    // Makes a copy of `original` unless `live` still holds one; false when `original` is not set.
    bool show_overlay(ho::Ref<ho::Object>& live, const ho::Ref<ho::Object>& original, const char* field);
    void raise(const AdEvent& event, const char* name);
    bool online();
    bool interstitial_may_start();
    bool rewarded_may_start();
    void show_primary_rewarded();
    void show_secondary_interstitial();

    ho::Routine delayrecbanner();
    ho::Routine Int_primarypriority();
    ho::Routine Int_secondarypriority();
    ho::Routine reward_primarypriority();
    ho::Routine reward_secondarypriority();
    ho::Routine rewarded_Int();

    ho::PrimaryAdNetwork& primary();
    std::chrono::system_clock::time_point local_now() const;

    // An advert carries the consent's answer as it was at its request: when the answer changes what
    // adverts may be (the player chose, or asked to choose again), the banners and the full-screen
    // adverts held for later are asked for again.
    void reload_for_consent();
    bool consent_personalised_ = false;

    int app_state_subscription_ = 0;
};

const char* to_string(BannerAdType type);
const char* to_string(BannerAdPosition position);

void register_ads_controller(ho::Registry& registry);

}  // namespace game
