/*
 * Runs the game's adverts from network start-up to the paid reward. start() configures and
 * initialises the primary network, whose answer is handed to the main thread, where
 * start_up_after_init asks for the two banners and three full-screen formats; keep_in stores each
 * full-screen advert in its member when its load answers. A full-screen show request checks the
 * connection, puts up an overlay, waits delay_in_ADs in a routine and only then chooses a network,
 * so what counts is the advert held after the wait. Callbacks into the controller carry a Ref and
 * resolve it when they run, because the controller may be gone by then. update() watches the
 * consent answer and asks again for what is held when it changes.
 */
#include "ads/ads_controller.h"

#include "platform/ads/ad_services.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/prefs/saturate.h"
#include "shell/saved_progress.h"
#include "platform/ui/enum_field.h"

#include <optional>

namespace game {
namespace {

// Goes into the event labels built by raise() and into the reference check in show_overlay, so
// both name the component the same way.
constexpr const char* who = "AdsController";

// Leaderboard and IABBanner give no size, so with either one RequestBannerAd creates no main
// banner. The switch has no default on purpose of coverage: a compiler that checks enum switches
// can point out a newly added type.
std::optional<ho::AdSize> banner_size(BannerAdType type) {
    switch (type) {
        case BannerAdType::Banner: return ho::AdSize::banner();
        case BannerAdType::SmartBanner: return ho::AdSize::smart_banner();
        case BannerAdType::MediumRectangle: return ho::AdSize::medium_rectangle();
        case BannerAdType::Leaderboard:
        case BannerAdType::IABBanner: break;
    }
    return std::nullopt;
}

// Both position types map by name; Custom has no place on the network's screen.
template <typename Position>
std::optional<ho::AdPosition> banner_position(Position position) {
    // Cases are matched by enumerator name, not by number, so reordering either enum leaves the
    // mapping intact. A position added to one enum must be added to the other before it can be
    // named here.
    switch (position) {
        case Position::Top: return ho::AdPosition::top;
        case Position::Bottom: return ho::AdPosition::bottom;
        case Position::Center: return ho::AdPosition::center;
        case Position::TopLeft: return ho::AdPosition::top_left;
        case Position::TopRight: return ho::AdPosition::top_right;
        case Position::BottomLeft: return ho::AdPosition::bottom_left;
        case Position::BottomRight: return ho::AdPosition::bottom_right;
        case Position::Custom: break;
    }
    return std::nullopt;
}

// Runs on the network's worker thread: it may only log and hand work to the main thread, where
// the controller may be gone by the time the work runs.
void app_state_changed(ho::PrimaryAdNetwork& network, const ho::Ref<AdsController>& self, ho::AppState state) {
    ho::log_info("App State is {}", ho::to_string(state));
    // The lambda takes copies of the Ref and the state, since it runs after this call has
    // returned. The Ref is resolved inside it, on the main thread, and not here on the worker
    // thread.
    network.run_on_next_frame([self, state] {
        AdsController* controller = self.get();
        // Other states end with the log line. A return to the foreground goes through
        // ShowAppOpenAd, which does nothing unless an unexpired advert is held.
        if (controller && state == ho::AppState::foreground) controller->ShowAppOpenAd();
    });
}

}  // namespace

ho::PrimaryAdNetwork& AdsController::primary() { return ho::primary_ads(world()); }
// The app-open expiry is both set and tested with this clock, so the two times can be compared
// directly.
std::chrono::system_clock::time_point AdsController::local_now() const {
    return world().service<ho::Device>().local_now();
}

// ---- the single instance ------------------------------------------------------------------------

void AdsController::awake() {
    // The first controller to wake claims the instance and keeps its object across scene loads. A
    // later one destroys its whole object, not just this component, so whatever else sits on that
    // object goes too.
    if (!_instance) {
        _instance.reset(this);
        world().mark_persistent(object());
    } else if (_instance.get() != this) {
        world().destroy(&object());
    }
}

void AdsController::on_destroy() {
    // Zero means no subscription. A duplicate also comes through here, but it returned from
    // start() before subscribing and so has nothing to undo; clearing the id makes a repeated call
    // harmless.
    if (app_state_subscription_ != 0) primary().unsubscribe_app_state(app_state_subscription_);
    app_state_subscription_ = 0;
}

// ---- start-up -----------------------------------------------------------------------------------

void AdsController::start() {
    // A duplicate goes at the end of its first frame and takes no part before then.
    if (_instance.get() != this) return;
    ho::PrimaryAdNetwork& network = primary();
    // These settings are applied before initialize is called, so the network starts with them in
    // place. The child-directed tag is left unspecified, which makes no statement either way.
    network.set_ios_app_pause_on_background(true);
    network.set_request_configuration({ho::ChildDirectedTreatment::unspecified, {"SIMULATOR"}});
    // The callbacks below can fire after this component is destroyed, so they capture a Ref and
    // not `this`.
    ho::Ref<AdsController> self(this);
    network.initialize([&network, self](const ho::InitializationStatus& status) {
        HandleInitCompleteAction(network, self, status);
    });
    app_state_subscription_ =
        network.subscribe_app_state([&network, self](ho::AppState state) { app_state_changed(network, self, state); });
    // The starting value for update() to compare with. Without it the field would keep its initial
    // false, and a player who already allows personalised adverts would set off a needless reload
    // on the first update.
    consent_personalised_ = ho::consent(world()).personalised_ads_allowed();
}

void AdsController::update() {
    if (_instance.get() != this) return;
    const bool personalised = ho::consent(world()).personalised_ads_allowed();
    // The answer is polled on each update, and the usual case ends here. The new value is stored
    // before the reload, so one change of answer leads to one reload and not one per frame.
    if (personalised == consent_personalised_) return;
    consent_personalised_ = personalised;
    reload_for_consent();
}

void AdsController::HandleInitCompleteAction(ho::PrimaryAdNetwork& network, const ho::Ref<AdsController>& self,
                                             const ho::InitializationStatus&) {
    ho::log_info("Initialization complete.");
    // The status is not examined: start-up goes ahead whatever it reports, and each load then
    // succeeds or fails by its own callback.
    network.run_on_next_frame([self] {
        if (AdsController* controller = self.get()) controller->start_up_after_init();
    });
}

void AdsController::start_up_after_init() {
    ho::log_info("Initialization complete.");
    // The app-open advert is not part of this batch; it has to be asked for through
    // RequestAndLoadAppOpenAd. When the main banner cannot be created, the ShowBanner below turns
    // to the secondary network's adapter.
    RequestBannerAd();
    HideBanner();
    ShowBanner();
    RequestBannerAdRectangle();
    // The rectangle is loaded ahead of time but kept off the screen until ShowBannerRec is called.
    if (bannerViewRec) bannerViewRec->hide();
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
    RequestAndLoadRewardedInterstitialAd();
}

// ---- requests -----------------------------------------------------------------------------------

std::string AdsController::unit_id(const std::string& android, const std::string& ios, ho::AdFormat format) {
    // Test wins over the authored ids on every platform. Without it, Android and iPhone each get
    // their own id, and any other platform gets an empty one.
    const ho::RuntimePlatform platform = world().service<ho::Device>().platform();
    if (Test) return primary().sample_unit_id(format, platform);
    if (platform == ho::RuntimePlatform::android) return android;
    if (platform == ho::RuntimePlatform::iphone) return ios;
    return {};
}

ho::AdRequest AdsController::CreateAdRequest() { return ho::AdRequest{{primary().targeting_keyword()}}; }

// The label joins component and event, for example "AdsController.OnAdClosedEvent", and is passed
// along with the listeners to be called.
void AdsController::raise(const AdEvent& event, const char* name) {
    ho::call_bindings(event, std::string(who) + "." + name);
}

// ---- banners ------------------------------------------------------------------------------------

void AdsController::attach_banner_events(ho::BannerView& banner) {
    ho::Ref<AdsController> self(this);
    // Captures a pointer to the event member and not the event itself, so the listeners are looked
    // up when the advert reports, and bindings changed in the meantime are honoured. The name is
    // kept as a bare pointer, which holds because the callers pass string literals.
    auto raise_on = [self](AdEvent AdsController::*event, const char* name) {
        return [self, event, name] {
            if (AdsController* c = self.get()) c->raise(c->*event, name);
        };
    };
    banner.on_loaded = raise_on(&AdsController::OnAdLoadedEvent, "OnAdLoadedEvent");
    // This callback receives an error, while the closure from raise_on takes no argument; the
    // wrapper drops the error so that both fit.
    banner.on_failed_to_load = [failed = raise_on(&AdsController::OnAdFailedToLoadEvent, "OnAdFailedToLoadEvent")](
                                   const ho::AdError&) { failed(); };
    banner.on_full_screen_opened = raise_on(&AdsController::OnAdOpeningEvent, "OnAdOpeningEvent");
    banner.on_full_screen_closed = raise_on(&AdsController::OnAdClosedEvent, "OnAdClosedEvent");
}

void AdsController::attach_rectangle_events(ho::BannerView& banner) {
    ho::Ref<AdsController> self(this);
    // The line is logged even when the controller has gone; only the event needs it alive. The
    // rectangle raises the same four events as the main banner, so a listener cannot tell from the
    // event which banner it came from.
    auto log_and_raise = [self](const char* line, AdEvent AdsController::*event, const char* name) {
        return [self, line, event, name] {
            ho::log_info("{}", line);
            if (AdsController* c = self.get()) c->raise(c->*event, name);
        };
    };
    banner.on_loaded = log_and_raise("Banner ad loaded.", &AdsController::OnAdLoadedEvent, "OnAdLoadedEvent");
    // Written out in full because log_and_raise logs a fixed line, and here the text includes the
    // network's error message.
    banner.on_failed_to_load = [self](const ho::AdError& error) {
        ho::log_info("Banner ad failed to load with error: {}", error.message);
        if (AdsController* c = self.get()) c->raise(c->OnAdFailedToLoadEvent, "OnAdFailedToLoadEvent");
    };
    // Impressions and clicks are logged and raise no event, so these callbacks need no reference
    // to the controller.
    banner.on_impression = [] { ho::log_info("Banner ad recorded an impression."); };
    banner.on_clicked = [] { ho::log_info("Banner ad recorded a click."); };
    banner.on_full_screen_opened = log_and_raise("Banner ad opening.", &AdsController::OnAdOpeningEvent, "OnAdOpeningEvent");
    banner.on_full_screen_closed = log_and_raise("Banner ad closed.", &AdsController::OnAdClosedEvent, "OnAdClosedEvent");
    banner.on_paid = [](const ho::AdValue& value) {
        ho::log_info("{0} (currency: {1}, value: {2}", "Banner ad received a paid event.", value.currency_code,
                     value.value_micros);
    };
}

void AdsController::RequestBannerAd() {
    const std::string unit = unit_id(Andriod_Banner_ID, IOS_Banner_ID, ho::AdFormat::banner);
    // The old view is destroyed before its pointer is dropped below. With no main view, it may be
    // the secondary banner that is on screen, so that one is hidden to make room for the new one.
    if (bannerView)
        bannerView->destroy();
    else if (find_one<wiring::SecondaryBannerAd>(world()))
        ho::secondary_ads(world()).hide_banner();
    const auto size = banner_size(BannerType);
    const auto position = banner_position(BannerPosition);
    // A size or position the network has no banner for leaves no main banner; the secondary
    // network's then stands in for it.
    bannerView.reset();
    if (!size || !position) return;
    // Creation may return nothing, in which case ShowBanner and HideBanner act on the secondary
    // banner, just as they do for a size or position that has no mapping.
    bannerView = primary().create_banner(unit, *size, *position);
    if (!bannerView) return;
    // The handlers are attached before the load begins, so an answer that comes back quickly still
    // finds them.
    attach_banner_events(*bannerView);
    bannerView->load(CreateAdRequest());
}

void AdsController::RequestBannerAdRectangle() {
    // The rectangle shares the main banner's unit ids; only its size and position differ.
    const std::string unit = unit_id(Andriod_Banner_ID, IOS_Banner_ID, ho::AdFormat::banner);
    if (bannerViewRec) bannerViewRec->destroy();
    const auto position = banner_position(BannerPositionRec);
    bannerViewRec.reset();
    // The size is fixed, so Custom is the one position setting that leaves no rectangle. The
    // member is already reset at this point, and no secondary banner takes the rectangle's place.
    if (!position) return;
    bannerViewRec = primary().create_banner(unit, ho::AdSize::medium_rectangle(), *position);
    if (!bannerViewRec) return;
    attach_rectangle_events(*bannerViewRec);
    bannerViewRec->load(CreateAdRequest());
}

void AdsController::reload_for_consent() {
    // A load of a view that has one already swaps the new advert in where the old one was.
    if (bannerView) bannerView->load(CreateAdRequest());
    if (bannerViewRec) bannerViewRec->load(CreateAdRequest());
    // The secondary banner matters only while there is no main one, and it is asked for again only
    // if its network has finished initialising.
    if (!bannerView && ho::secondary_ads(world()).is_initialized())
        if (auto* secondary = find_one<wiring::SecondaryBannerAd>(world())) secondary->LoadBanner();
    // One on screen is left to finish; its close asks for the next.
    if (interstitialAd && interstitialAd->can_show()) RequestAndLoadInterstitialAd();
    // can_show leaves out adverts that are missing or can no longer be played; only those still
    // waiting to be used are replaced under the new consent answer.
    if (rewardedAd && rewardedAd->can_show()) RequestAndLoadRewardedAd();
    if (rewardedInterstitialAd && rewardedInterstitialAd->can_show()) RequestAndLoadRewardedInterstitialAd();
    if (appOpenAd && appOpenAd->can_show()) RequestAndLoadAppOpenAd();
}

void AdsController::ShowBanner() {
    // The choice depends on whether a main view exists, not on whether it has loaded. A failed
    // load does not clear bannerView, so the secondary banner does not step in for it.
    if (bannerView)
        bannerView->show();
    else if (auto* secondary = find_one<wiring::SecondaryBannerAd>(world()))
        secondary->ShowBannerAd();
}

void AdsController::HideBanner() {
    // Uses the same test as ShowBanner, so both act on the same banner. The adapter's presence is
    // checked first, but the hide itself goes to the secondary network directly.
    if (bannerView)
        bannerView->hide();
    else if (find_one<wiring::SecondaryBannerAd>(world()))
        ho::secondary_ads(world()).hide_banner();
}

void AdsController::ShowBannerRec() { start_routine(delayrecbanner()); }

ho::Routine AdsController::delayrecbanner() {
    // The view is looked up after the wait, so a rectangle requested again during the delay is the
    // one that gets shown, and one that no longer exists is skipped.
    co_await ho::wait_seconds(delay_in_ADs);
    if (bannerViewRec) bannerViewRec->show();
}

void AdsController::HideBannerAdRec() {
    if (bannerViewRec) bannerViewRec->hide();
}

void AdsController::DestroyBannerAd() {
    if (bannerView) bannerView->destroy();
}

// ---- loads of the full-screen formats -----------------------------------------------------------

template <typename Ad>
void AdsController::attach_full_screen_events(Ad& ad) {
    // Shared by the four full-screen formats, which must offer these two callbacks under the same
    // names. They raise the same opening and closed events as the banners, so listeners to those
    // two hear of both kinds.
    ho::Ref<AdsController> self(this);
    ad.on_full_screen_opened = [self] {
        if (AdsController* c = self.get()) c->raise(c->OnAdOpeningEvent, "OnAdOpeningEvent");
    };
    ad.on_full_screen_closed = [self] {
        if (AdsController* c = self.get()) c->raise(c->OnAdClosedEvent, "OnAdClosedEvent");
    };
}

// A load's answer: with an advert, it is held in `held` with its events attached and `then` runs;
// with an error, or without an advert, nothing changes.
template <typename Ad>
ho::AdLoadCallback<Ad> AdsController::keep_in(std::shared_ptr<Ad> AdsController::*held,
                                             std::function<void(AdsController&, Ad&)> then) {
    // `held` says which member receives the advert, which lets one function serve four formats.
    // After an error the member keeps what it had, and no new load is started from here.
    return [self = ho::Ref<AdsController>(this), held, then](std::shared_ptr<Ad> ad, std::optional<ho::AdError> error) {
        AdsController* c = self.get();
        if (!c || error || !ad) return;
        // The member is set first, so `then` already sees the new advert in place. The assignment
        // also gives up the controller's share of the previous one.
        c->*held = ad;
        c->attach_full_screen_events(*ad);
        // `then` is an empty function by default, and calling an empty std::function throws, hence
        // the test.
        if (then) then(*c, *ad);
    };
}

void AdsController::RequestAndLoadInterstitialAd() {
    const std::string unit = unit_id(Andriod_Intertisial_ID, IOS_Intertisial_ID, ho::AdFormat::interstitial);
    // The old interstitial is given up as soon as a new one is requested, but the member still
    // points to it until the load answers. Code that shows interstitials therefore asks can_show
    // and does not rely on the pointer alone.
    if (interstitialAd) interstitialAd->destroy();
    primary().load_interstitial(unit, CreateAdRequest(), keep_in(&AdsController::interstitialAd));
}

void AdsController::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->destroy();
}

// A held rewarded video is kept until the new one arrives: it may still be showing.
void AdsController::RequestAndLoadRewardedAd() {
    const std::string unit = unit_id(Andriod_Rewarded_ID, IOS_Rewarded_ID, ho::AdFormat::rewarded);
    primary().load_rewarded(unit, CreateAdRequest(), keep_in(&AdsController::rewardedAd));
}

void AdsController::RequestAndLoadRewardedInterstitialAd() {
    const std::string unit =
        unit_id(Andriod_Rewarded_Int_ID, IOS_Rewarded_Int_ID, ho::AdFormat::rewarded_interstitial);
    // As with the rewarded video, the advert already held is not destroyed here and stays until
    // its successor arrives.
    primary().load_rewarded_interstitial(
        unit, CreateAdRequest(),
        keep_in<ho::RewardedInterstitialAd>(&AdsController::rewardedInterstitialAd, [](AdsController& c, auto& ad) {
            // Only puts up the reward notice; the coins are paid by the show callback in
            // rewarded_Int. If both happen while the notice is still up, show_overlay keeps to a
            // single copy.
            ad.on_paid = [self = ho::Ref<AdsController>(&c)](const ho::AdValue&) {
                if (AdsController* c = self.get()) c->show_overlay(c->obrewardgiven, c->rewardgivenob, "rewardgivenob");
            };
        }));
}

// ---- the app-open advert ------------------------------------------------------------------------

void AdsController::RequestAndLoadAppOpenAd() {
    // The pointer is cleared as well, so IsAppOpenAdAvailable answers false until the new advert
    // has arrived. A failed load leaves it empty.
    if (appOpenAd) {
        appOpenAd->destroy();
        appOpenAd.reset();
    }
    // One fixed sample unit on every platform, whatever Test says.
    const std::string unit = primary().sample_unit_id(ho::AdFormat::app_open, ho::RuntimePlatform::android);
    primary().load_app_open(unit, ho::ScreenOrientation::portrait, CreateAdRequest(),
                            keep_in<ho::AppOpenAd>(&AdsController::appOpenAd, [](AdsController& c, auto&) {
                                // The lifetime counts from the moment the advert arrives, not from
                                // the request.
                                c.appOpenExpireTime = c.local_now() + c.APPOPEN_TIMEOUT;
                            }));
}

bool AdsController::IsAppOpenAdAvailable() const {
    // The pointer is tested first because the other checks depend on it. With the default four
    // hours, an advert that arrived at 10:00 is offered until just before 14:00; at 14:00 exactly
    // it counts as expired.
    return appOpenAd && appOpenAd->can_show() && local_now() < appOpenExpireTime;
}

// Takes the same route as the network's own subscription, so even a direct call shows the advert
// on the next frame and not at once.
void AdsController::OnAppStateChanged(ho::AppState state) { app_state_changed(primary(), ho::Ref<AdsController>(this), state); }

void AdsController::DestroyAppOpenAd() {
    if (appOpenAd) appOpenAd->destroy();
    appOpenAd.reset();
}

void AdsController::ShowAppOpenAd() {
    if (IsAppOpenAdAvailable()) appOpenAd->show();
}

void AdsController::OpenAdInspector() {
    // Any error from the inspector is ignored; nothing in the controller depends on its result.
    primary().open_ad_inspector([](std::optional<ho::AdError>) {});
}

// ---- shows, in their order of preference ---------------------------------------------------------

bool AdsController::online() {
    // Any kind of connection counts as online. This is the device's own report, so a load or show
    // can still fail afterwards.
    return world().service<ho::Device>().internet_reachability() != ho::Reachability::not_reachable;
}

bool AdsController::show_overlay(ho::Ref<ho::Object>& live, const ho::Ref<ho::Object>& original, const char* field) {
    // A copy that is still up counts as success, so repeated requests do not stack overlays. Once
    // it has been dismissed the reference reads as empty, and the next request makes a new copy.
    if (live) return true;
    const ho::Object* source = require_ref(original, who, field);
    // Callers treat false as a refusal: if AdloadingScreen is not set, neither the interstitial
    // nor the rewarded requests get as far as starting their routine.
    if (!source) return false;
    live.reset(world().instantiate(*source));
    return true;
}

void AdsController::show_secondary_interstitial() {
    // Does nothing when the world holds no secondary adapter, in which case the request ends
    // without an advert.
    if (auto* secondary = find_one<wiring::SecondaryIntertisial>(world())) secondary->ShowAd();
}

// The reward is ours to set: the network's amount is only reported.
void AdsController::show_primary_rewarded() {
    ho::Ref<AdsController> self(this);
    // Needs rewardedAd to be set; both callers test it just before the call. Payment happens in
    // this callback, so a video that never grants its reward pays nothing.
    rewardedAd->show([self](const ho::Reward& reward) {
        ho::log_info("Rewarded ad granted a reward: {}", reward.amount);
        if (AdsController* c = self.get()) c->GivenRewardPrimary();
    });
}

// Offline, an interstitial request does nothing at all; online, the loading overlay comes first.
bool AdsController::interstitial_may_start() { return online() && show_overlay(ob, AdloadingScreen, "AdloadingScreen"); }

// Offline, a rewarded request gets the no-internet notice instead of the loading overlay.
bool AdsController::rewarded_may_start() {
    // False tells the caller to start no routine, so the notice is the whole answer to an offline
    // request.
    if (!online()) {
        show_overlay(obnointernet, nointernetconnect, "nointernetconnect");
        return false;
    }
    return show_overlay(ob, AdloadingScreen, "AdloadingScreen");
}

void AdsController::ShowInterstitialAd() {
    if (interstitial_may_start()) start_routine(Int_primarypriority());
}

ho::Routine AdsController::Int_primarypriority() {
    co_await ho::wait_seconds(delay_in_ADs);
    // Readiness is tested after the wait, not when the request was made: an interstitial that
    // finished loading during the delay can still be used, and only a missing or unusable one
    // passes the turn to the secondary network.
    if (interstitialAd && interstitialAd->can_show())
        interstitialAd->show();
    else
        show_secondary_interstitial();
}

void AdsController::ShowInterstitialAd_SecondaryPriority() {
    if (interstitial_may_start()) start_routine(Int_secondarypriority());
}

// The secondary network is asked whether or not its placement has loaded; one that cannot play
// says so through its own show-failure callback.
ho::Routine AdsController::Int_secondarypriority() {
    co_await ho::wait_seconds(delay_in_ADs);
    // The adapter's presence alone decides. The primary interstitial gets its turn only when there
    // is no secondary adapter in the world.
    if (auto* secondary = find_one<wiring::SecondaryIntertisial>(world()))
        secondary->ShowAd();
    else if (interstitialAd && interstitialAd->can_show())
        interstitialAd->show();
}

void AdsController::ShowRewardedAd() {
    if (rewarded_may_start()) start_routine(reward_primarypriority());
}

// A held rewarded video is offered again even once shown: the network's can-show is not asked.
ho::Routine AdsController::reward_primarypriority() {
    co_await ho::wait_seconds(delay_in_ADs);
    // Three steps: the held primary video, then the secondary adapter, then the no-video notice,
    // which appears only when both of the others are absent.
    if (rewardedAd)
        show_primary_rewarded();
    else if (auto* secondary = find_one<wiring::SecondaryRewarded>(world()))
        secondary->ShowAd();
    else
        show_overlay(obnovideo, novideoload, "novideoload");
}

void AdsController::ShowRewardedAd_SecondaryPriority() {
    if (rewarded_may_start()) start_routine(reward_secondarypriority());
}

ho::Routine AdsController::reward_secondarypriority() {
    co_await ho::wait_seconds(delay_in_ADs);
    // The same three steps as reward_primarypriority with the first two swapped, so while an
    // adapter exists the held primary video is not used.
    if (auto* secondary = find_one<wiring::SecondaryRewarded>(world()))
        secondary->ShowAd();
    else if (rewardedAd)
        show_primary_rewarded();
    else
        show_overlay(obnovideo, novideoload, "novideoload");
}

void AdsController::ShowRewardedInterstitialAd() {
    // Offline, this format is silent, like the interstitials and unlike the rewarded video. It
    // also has an overlay of its own in place of the shared loading screen.
    if (!online()) return;
    if (!show_overlay(obreward_int, reward_intob, "reward_intob")) return;
    start_routine(rewarded_Int());
}

// Falls back on the secondary network's plain interstitial, which pays nothing.
ho::Routine AdsController::rewarded_Int() {
    co_await ho::wait_seconds(delay_in_ADs);
    if (rewardedInterstitialAd) {
        ho::Ref<AdsController> self(this);
        // The network's reward is not read: the player gets reward_coins, as for a rewarded video.
        rewardedInterstitialAd->show([self](const ho::Reward&) {
            if (AdsController* c = self.get()) c->GivenRewardPrimary();
        });
    } else {
        show_secondary_interstitial();
    }
}

void AdsController::GivenRewardPrimary() {
    auto p = progress(world());
    // With 50 coins per reward, a balance of 120 becomes 170. The saturating sum stops at the
    // type's limit instead of wrapping round. The coins are stored before the notice is made, so a
    // notice that cannot be shown does not cost the player the payment.
    p.set(keys::coins, ho::saturating_add(p.get(keys::coins), reward_coins));
    show_overlay(obrewardgiven, rewardgivenob, "rewardgivenob");
}

// Gives secondary rewards the same amount and the same notice as primary ones; a change to
// GivenRewardPrimary affects both.
void AdsController::GivenRewardSecondary() { GivenRewardPrimary(); }

// ---- the consent scene --------------------------------------------------------------------------

void AdsController::LoadConsentScene() {
    // The scene's name comes from the "consent.scene" setting, with "consent" passed as the
    // default.
    world().load_scene(world().service<ho::Settings>().get_text("consent.scene", "consent"));
}

// ---- names --------------------------------------------------------------------------------------

const char* to_string(BannerAdType type) {
    // These texts repeat the ones registered for BannerType below, so a new type has to be added
    // in both places. The "?" is reached only by a value outside the enum.
    switch (type) {
        case BannerAdType::Banner: return "Banner";
        case BannerAdType::SmartBanner: return "SmartBanner";
        case BannerAdType::Leaderboard: return "Leaderboard";
        case BannerAdType::IABBanner: return "IABBanner";
        case BannerAdType::MediumRectangle: return "MediumRectangle";
    }
    return "?";
}

// Covers the main banner's position only. BannerAdPositionRec is a separate scoped enum and does
// not convert to this one.
const char* to_string(BannerAdPosition position) {
    switch (position) {
        case BannerAdPosition::Top: return "Top";
        case BannerAdPosition::Bottom: return "Bottom";
        case BannerAdPosition::Center: return "Center";
        case BannerAdPosition::TopRight: return "TopRight";
        case BannerAdPosition::TopLeft: return "TopLeft";
        case BannerAdPosition::BottomRight: return "BottomRight";
        case BannerAdPosition::BottomLeft: return "BottomLeft";
        case BannerAdPosition::Custom: return "Custom";
    }
    return "?";
}

namespace {

// One table for both position types, so BannerPosition and BannerPositionRec accept the same eight
// names.
template <typename Position>
ho::FieldInfo position_field(std::string name, Position AdsController::*member) {
    return ho::ui_detail::enum_field(std::move(name), member,
                                     {{Position::Top, "Top"},
                                      {Position::Bottom, "Bottom"},
                                      {Position::Center, "Center"},
                                      {Position::TopRight, "TopRight"},
                                      {Position::TopLeft, "TopLeft"},
                                      {Position::BottomRight, "BottomRight"},
                                      {Position::BottomLeft, "BottomLeft"},
                                      {Position::Custom, "Custom"}});
}

}  // namespace

void register_ads_controller(ho::Registry& registry) {
    using ho::ui_detail::enum_field;
    // Fields and operations are registered under these strings, and event listeners and buttons
    // bind to operations. The spellings, odd ones included, are therefore part of the data's
    // contract: renaming one here means changing the data that uses it. Some fields, such as Test,
    // are inherited from the wiring base and not declared in AdsController itself.
    registry.add<AdsController>("AdsController")
        .field("Test", &AdsController::Test)
        .field("Andriod_Banner_ID", &AdsController::Andriod_Banner_ID)
        .field("Andriod_Intertisial_ID", &AdsController::Andriod_Intertisial_ID)
        .field("Andriod_Rewarded_ID", &AdsController::Andriod_Rewarded_ID)
        .field("Andriod_Rewarded_Int_ID", &AdsController::Andriod_Rewarded_Int_ID)
        .field("Andriod_SecondaryAD_ID", &AdsController::Andriod_SecondaryAD_ID)
        .field("IOS_Banner_ID", &AdsController::IOS_Banner_ID)
        .field("IOS_Intertisial_ID", &AdsController::IOS_Intertisial_ID)
        .field("IOS_Rewarded_ID", &AdsController::IOS_Rewarded_ID)
        .field("IOS_Rewarded_Int_ID", &AdsController::IOS_Rewarded_Int_ID)
        .field("IOS_SecondaryAD_ID", &AdsController::IOS_SecondaryAD_ID)
        .custom_field(enum_field("BannerType", &AdsController::BannerType,
                                 {{BannerAdType::Banner, "Banner"},
                                  {BannerAdType::SmartBanner, "SmartBanner"},
                                  {BannerAdType::Leaderboard, "Leaderboard"},
                                  {BannerAdType::IABBanner, "IABBanner"},
                                  {BannerAdType::MediumRectangle, "MediumRectangle"}}))
        .custom_field(position_field("BannerPosition", &AdsController::BannerPosition))
        .custom_field(position_field("BannerPositionRec", &AdsController::BannerPositionRec))
        .custom_field(ho::bindings_field("OnAdLoadedEvent", &AdsController::OnAdLoadedEvent))
        .custom_field(ho::bindings_field("OnAdFailedToLoadEvent", &AdsController::OnAdFailedToLoadEvent))
        .custom_field(ho::bindings_field("OnAdOpeningEvent", &AdsController::OnAdOpeningEvent))
        .custom_field(ho::bindings_field("OnAdClosedEvent", &AdsController::OnAdClosedEvent))
        .field("AdloadingScreen", &AdsController::AdloadingScreen)
        .field("nointernetconnect", &AdsController::nointernetconnect)
        .field("novideoload", &AdsController::novideoload)
        .field("rewardgivenob", &AdsController::rewardgivenob)
        .field("reward_intob", &AdsController::reward_intob)
        .field("delay_in_ADs", &AdsController::delay_in_ADs)
        .op("RequestBannerAd", &AdsController::RequestBannerAd)
        .op("RequestBannerAdRectangle", &AdsController::RequestBannerAdRectangle)
        .op("ShowBanner", &AdsController::ShowBanner)
        .op("HideBanner", &AdsController::HideBanner)
        .op("ShowBannerRec", &AdsController::ShowBannerRec)
        .op("HideBannerAdRec", &AdsController::HideBannerAdRec)
        .op("DestroyBannerAd", &AdsController::DestroyBannerAd)
        .op("RequestAndLoadInterstitialAd", &AdsController::RequestAndLoadInterstitialAd)
        .op("DestroyInterstitialAd", &AdsController::DestroyInterstitialAd)
        .op("RequestAndLoadRewardedAd", &AdsController::RequestAndLoadRewardedAd)
        .op("RequestAndLoadRewardedInterstitialAd", &AdsController::RequestAndLoadRewardedInterstitialAd)
        .op("RequestAndLoadAppOpenAd", &AdsController::RequestAndLoadAppOpenAd)
        .op("DestroyAppOpenAd", &AdsController::DestroyAppOpenAd)
        .op("ShowAppOpenAd", &AdsController::ShowAppOpenAd)
        .op("OpenAdInspector", &AdsController::OpenAdInspector)
        .op("ShowInterstitialAd", &AdsController::ShowInterstitialAd)
        .op("ShowInterstitialAd_SecondaryPriority", &AdsController::ShowInterstitialAd_SecondaryPriority)
        .op("ShowRewardedAd", &AdsController::ShowRewardedAd)
        .op("ShowRewardedAd_SecondaryPriority", &AdsController::ShowRewardedAd_SecondaryPriority)
        .op("ShowRewardedInterstitialAd", &AdsController::ShowRewardedInterstitialAd)
        .op("GivenRewardPrimary", &AdsController::GivenRewardPrimary)
        .op("GivenRewardSecondary", &AdsController::GivenRewardSecondary)
        .op("LoadConsentScene", &AdsController::LoadConsentScene);
}

}  // namespace game
