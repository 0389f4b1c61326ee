/*
 * Gives tests a scripted set of advert and consent services: what the game asks is left in public
 * fields, and a test picks the answer by setting fields beforehand or by calling a kept callback
 * later. The primary network answers loads through the world's main-thread queue, so nothing comes
 * back until that queue runs. The secondary network answers nothing by itself and only keeps the
 * listener it was given, while the consent service answers inside the call. Constructing
 * FakeAdServices hands all three to the world's services and leaves the test plain pointers, which
 * are good only while those services keep the fakes.
 */
#pragma once
// Stand-ins for the two advert networks and the consent service that record what the game asked
// and answer when a test says so, through the same next-frame queue the real ones use.

#include "platform/ads/ad_services.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Holds state only and calls nobody back: the game's calls change the public fields, and the
// getters work from those fields and the constructor's values.
class FakeBanner : public ho::BannerView {
public:
    FakeBanner(std::string unit, ho::AdSize size, ho::AdPosition position)
        : unit_(std::move(unit)), size_(size), position_(position) {}
    void load(const ho::AdRequest& request) override {
        ++loads;
        last_request = request;
    }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void destroy() override { destroyed = true; }
    ho::AdSize size() const override { return size_; }
    ho::AdPosition position() const override { return position_; }
    const std::string& unit_id() const override { return unit_; }
    // True from the first `load` on, with no wait for a frame and no way to fail, unlike the
    // full-screen formats, whose loads are answered through the queue.
    bool loaded() const override { return loads > 0; }
    // `destroy` wins over `show`: once destroyed, a banner stays invisible even if it is shown
    // again.
    bool visible() const override { return shown && !destroyed; }

    int loads = 0;
    // Starts true, so a banner counts as visible from creation until `hide` or `destroy`, whether
    // or not it has been loaded.
    bool shown = true;
    bool destroyed = false;
    ho::AdRequest last_request;

private:
    std::string unit_;
    ho::AdSize size_;
    ho::AdPosition position_;
};

// One advert of a full-screen format. `show` records the call and keeps the reward callback, so a
// test pays (or does not) as the player would by sitting the advert out.
template <typename Base>
class FakeFullScreen : public Base {
public:
    FakeFullScreen(ho::AdFormat format, std::string unit) : format_(format), unit_(std::move(unit)) {}
    // An advert can be shown once: `show` clears `showable`. A test may set `showable` by hand to
    // make an advert unready or ready again, but `destroyed` overrules it.
    bool can_show() const override { return showable && !destroyed; }
    void destroy() override { destroyed = true; }
    ho::AdFormat format() const override { return format_; }
    const std::string& unit_id() const override { return unit_; }
    bool personalised() const override { return false; }

    // Neither overload is marked `override`, because a format's base need not declare both; the
    // concrete fakes below override the one their format has. The call is counted without asking
    // `can_show`, so a test can catch the game showing an advert twice: `shows` would be 2.
    void show() {
        ++shows;
        showable = false;
    }
    // Goes through the plain `show` first, so a rewarded advert is counted and used up in the same
    // way, and only then keeps the callback for `pay`.
    void show(ho::RewardCallback on_reward) {
        show();
        reward = std::move(on_reward);
    }
    // Runs the callback at once on the caller's stack, not through the queue. It does nothing if
    // no callback was given, and since the callback is kept, a second `pay` rewards a second time.
    void pay(double amount) {
        if (reward) reward(ho::Reward{"coins", amount});
    }

    bool showable = true;
    bool destroyed = false;
    int shows = 0;
    ho::RewardCallback reward;

private:
    ho::AdFormat format_;
    std::string unit_;
};

struct FakeInterstitial : FakeFullScreen<ho::InterstitialAd> {
    using FakeFullScreen::FakeFullScreen;
    // The qualified name matters here and in the three fakes below: a bare `show` would find this
    // override again and recurse without end.
    void show() override { FakeFullScreen::show(); }
};
struct FakeRewarded : FakeFullScreen<ho::RewardedAd> {
    using FakeFullScreen::FakeFullScreen;
    void show(ho::RewardCallback cb) override { FakeFullScreen::show(std::move(cb)); }
};
struct FakeRewardedInterstitial : FakeFullScreen<ho::RewardedInterstitialAd> {
    using FakeFullScreen::FakeFullScreen;
    void show(ho::RewardCallback cb) override { FakeFullScreen::show(std::move(cb)); }
};
struct FakeAppOpen : FakeFullScreen<ho::AppOpenAd> {
    using FakeFullScreen::FakeFullScreen;
    void show() override { FakeFullScreen::show(); }
};

// Loads fill at once (answered on the next frame) unless `fill` says otherwise for the format.
class FakePrimary : public ho::PrimaryAdNetwork {
public:
    // The queue is held by reference and must outlive this fake, which posts to it on every load.
    explicit FakePrimary(ho::MainThreadQueue& queue) : queue_(queue) {}

    void set_ios_app_pause_on_background(bool pause) override {
        pause_on_background = pause;
        calls.push_back("pause_on_background");
    }
    void set_request_configuration(const ho::RequestConfiguration& c) override {
        configuration = c;
        calls.push_back("request_configuration");
    }
    // Only keeps the callback, so a test can look at the game before the network is ready and then
    // call `complete_initialisation`.
    void initialize(std::function<void(const ho::InitializationStatus&)> on_complete) override {
        calls.push_back("initialize");
        init_callback = std::move(on_complete);
    }
    // Stays false even after `complete_initialisation`; the game learns of completion through the
    // callback alone.
    bool initialized() const override { return false; }
    int subscribe_app_state(std::function<void(ho::AppState)> handler) override {
        calls.push_back("subscribe_app_state");
        // The counter is raised before use, so the first id is 1 and 0 is not handed out. Ids are
        // not reused: after subscribing, dropping 1 and subscribing again, the new id is 2.
        app_state_handlers[++last_subscription] = std::move(handler);
        return last_subscription;
    }
    void unsubscribe_app_state(int subscription) override { app_state_handlers.erase(subscription); }
    void run_on_next_frame(std::function<void()> work) override { queue_.post(std::move(work)); }

    std::shared_ptr<ho::BannerView> create_banner(std::string_view unit, ho::AdSize size, ho::AdPosition position) override {
        calls.push_back("create_banner");
        // The list shares ownership with the game, so a test can still inspect a banner after the
        // game has let go of it.
        banners.push_back(std::make_shared<FakeBanner>(std::string(unit), size, position));
        return banners.back();
    }
    void load_interstitial(std::string_view unit, const ho::AdRequest&,
                           ho::AdLoadCallback<ho::InterstitialAd> cb) override {
        answer<FakeInterstitial>(ho::AdFormat::interstitial, unit, std::move(cb), interstitials);
    }
    void load_rewarded(std::string_view unit, const ho::AdRequest&, ho::AdLoadCallback<ho::RewardedAd> cb) override {
        answer<FakeRewarded>(ho::AdFormat::rewarded, unit, std::move(cb), rewardeds);
    }
    void load_rewarded_interstitial(std::string_view unit, const ho::AdRequest&,
                                    ho::AdLoadCallback<ho::RewardedInterstitialAd> cb) override {
        answer<FakeRewardedInterstitial>(ho::AdFormat::rewarded_interstitial, unit, std::move(cb), rewarded_interstitials);
    }
    void load_app_open(std::string_view unit, ho::ScreenOrientation orientation, const ho::AdRequest&,
                       ho::AdLoadCallback<ho::AppOpenAd> cb) override {
        // Kept apart from `calls`, which names the format only; a later load overwrites it.
        app_open_orientation = orientation;
        answer<FakeAppOpen>(ho::AdFormat::app_open, unit, std::move(cb), app_opens);
    }
    // Records the request and drops the callback, so code that waits for the inspector to close
    // gets no answer here.
    void open_ad_inspector(std::function<void(std::optional<ho::AdError>)>) override { calls.push_back("ad_inspector"); }

    // Format and platform are both part of the id, so an entry in `loaded_units` shows which
    // sample was picked. The Linux player has no sample and gets an empty id.
    std::string sample_unit_id(ho::AdFormat format, ho::RuntimePlatform platform) const override {
        if (platform == ho::RuntimePlatform::linux_player) return {};
        return std::string("sample-") + ho::to_string(format) + "-" + ho::to_string(platform);
    }
    std::string targeting_keyword() const override { return "woodland"; }

    // Runs the initialisation callback as the network's worker would.
    void complete_initialisation() {
        if (init_callback) init_callback(ho::InitializationStatus{true, "ready"});
    }
    // Handlers run in order of subscription, as the map is sorted by rising id. A handler must not
    // unsubscribe itself from inside the call, since erasing its entry would invalidate the
    // iterator this loop stands on.
    void notify_app_state(ho::AppState state) {
        for (auto& [id, handler] : app_state_handlers) handler(state);
    }

    // One list for the different kinds of call, so a test can check order between them, such as
    // configuration before initialisation. Unsubscribing and posting work to the next frame are
    // not listed.
    std::vector<std::string> calls;
    bool pause_on_background = false;
    ho::RequestConfiguration configuration;
    std::function<void(const ho::InitializationStatus&)> init_callback;
    std::map<int, std::function<void(ho::AppState)>> app_state_handlers;
    int last_subscription = 0;
    ho::ScreenOrientation app_open_orientation = ho::ScreenOrientation::landscape;
    // A format with no entry fills; only an explicit false makes its loads fail. It is read when
    // the load is made, so changing it afterwards does not alter an answer already queued.
    std::map<ho::AdFormat, bool> fill;
    // What each load asked for, by format, in order.
    std::map<ho::AdFormat, std::vector<std::string>> loaded_units;

    std::vector<std::shared_ptr<FakeBanner>> banners;
    std::vector<std::shared_ptr<FakeInterstitial>> interstitials;
    std::vector<std::shared_ptr<FakeRewarded>> rewardeds;
    std::vector<std::shared_ptr<FakeRewardedInterstitial>> rewarded_interstitials;
    std::vector<std::shared_ptr<FakeAppOpen>> app_opens;

private:
    template <typename Fake, typename Ad>
    void answer(ho::AdFormat format, std::string_view unit, ho::AdLoadCallback<Ad> cb,
                std::vector<std::shared_ptr<Fake>>& made) {
        // Logged before the fill is looked at, so a load that ends in no fill is still counted.
        calls.push_back(std::string("load_") + ho::to_string(format));
        loaded_units[format].emplace_back(unit);
        // Uses `find` because `operator[]` would insert false for a format the test did not
        // mention, and its loads would then fail.
        auto it = fill.find(format);
        if (it != fill.end() && !it->second) {
            queue_.post([cb] { cb(nullptr, ho::AdError{ho::AdErrorCode::no_fill, "no fill"}); });
            return;
        }
        auto ad = std::make_shared<Fake>(format, std::string(unit));
        // The advert is listed before its callback has run, so a test can prepare it, for instance
        // by clearing `showable`, before the game receives it. The queued lambda holds its own
        // share of the advert.
        made.push_back(ad);
        queue_.post([cb, ad] { cb(ad, std::nullopt); });
    }
    ho::MainThreadQueue& queue_;
};

class FakeSecondary : public ho::SecondaryAdNetwork {
public:
    bool is_initialized() const override { return initialised; }
    bool is_supported() const override { return supported; }
    // Does not set `initialised` or call the listener; the test does both when it wants the
    // network ready. The listener is a plain pointer that is not owned, so it must still be alive
    // when the test calls it.
    void initialize(std::string_view game_id, bool test, ho::SecondaryInitListener* listener) override {
        initialisations.push_back({std::string(game_id), test});
        init_listener = listener;
    }
    // Follows the latest `initialize`, and is false before there has been one.
    bool test_mode() const override { return initialisations.empty() ? false : initialisations.back().test; }
    void load(std::string_view placement, ho::SecondaryLoadListener* listener) override {
        calls.push_back("load " + std::string(placement));
        // There is one slot whatever the placement: a second load replaces the listener of the
        // first. `show_listener` works the same way.
        load_listener = listener;
    }
    void show(std::string_view placement, ho::SecondaryShowListener* listener) override {
        calls.push_back("show " + std::string(placement));
        show_listener = listener;
    }
    void set_banner_position(ho::SecondaryBannerPosition position) override { banner_position = position; }
    void load_banner(std::string_view placement, ho::BannerLoadOptions options) override {
        calls.push_back("load_banner " + std::string(placement));
        // Kept so that a test can answer the banner load later; the options given to `show_banner`
        // are not kept.
        banner_load = std::move(options);
    }
    void show_banner(std::string_view placement, ho::BannerShowOptions) override {
        calls.push_back("show_banner " + std::string(placement));
    }
    void hide_banner() override { calls.push_back("hide_banner"); }
    std::string test_game_id() const override { return "1000001"; }

    struct Initialisation {
        std::string game_id;
        bool test;
    };
    bool initialised = false;
    bool supported = true;
    std::vector<Initialisation> initialisations;
    std::vector<std::string> calls;
    ho::SecondaryInitListener* init_listener = nullptr;
    ho::SecondaryLoadListener* load_listener = nullptr;
    ho::SecondaryShowListener* show_listener = nullptr;
    ho::SecondaryBannerPosition banner_position = ho::SecondaryBannerPosition::center;
    ho::BannerLoadOptions banner_load;
};

// Showing a form adds its dismissal callback to the list owned by FakeConsent, which is how
// `dismiss` reaches it. The list is held by reference, so a form must not be shown once its
// FakeConsent is gone.
class FakeForm : public ho::ConsentForm {
public:
    explicit FakeForm(std::vector<std::function<void(std::optional<ho::FormError>)>>& shown) : shown_(shown) {}
    void show(std::function<void(std::optional<ho::FormError>)> on_dismissed) override {
        shown_.push_back(std::move(on_dismissed));
    }

private:
    std::vector<std::function<void(std::optional<ho::FormError>)>>& shown_;
};

// Answers at once; the test decides the status, whether a form applies, and any error.
class FakeConsent : public ho::ConsentService {
public:
    void request_consent_info_update(const ho::ConsentRequestParameters& p,
                                     std::function<void(std::optional<ho::FormError>)> on_updated) override {
        parameters = p;
        ++updates;
        // Called last, so the callback already sees the new count and parameters. `consent_status`
        // is left as the test set it.
        on_updated(update_error);
    }
    bool is_consent_form_available() const override { return form_available; }
    void load_form(std::function<void(std::shared_ptr<ho::ConsentForm>, std::optional<ho::FormError>)> cb) override {
        ++form_loads;
        // `load_error` decides alone; `form_available` is not consulted, so a load succeeds even
        // when the form is reported as unavailable.
        if (load_error)
            cb(nullptr, load_error);
        else
            cb(std::make_shared<FakeForm>(forms_shown), std::nullopt);
    }
    ho::ConsentStatus status() const override { return consent_status; }
    ho::ConsentChoice choice() const override { return ho::ConsentChoice::none; }
    bool personalised_ads_allowed() const override { return personalised; }
    void reset() override {}

    // The player closes the form on top; `then` is the status it leaves.
    void dismiss(ho::ConsentStatus then) {
        // Set before the callback runs, so the game reads the new status when it reacts to the
        // dismissal.
        consent_status = then;
        // A copy, because the callback may show another form: that appends to `forms_shown`, which
        // may reallocate and destroy the function while it is running.
        auto on_dismissed = forms_shown.back();
        on_dismissed(std::nullopt);
    }

    ho::ConsentRequestParameters parameters;
    ho::ConsentStatus consent_status = ho::ConsentStatus::required;
    bool personalised = false;
    bool form_available = true;
    std::optional<ho::FormError> update_error;
    std::optional<ho::FormError> load_error;
    int updates = 0;
    int form_loads = 0;
    std::vector<std::function<void(std::optional<ho::FormError>)>> forms_shown;
};

// Puts the three fakes into a world's advert services.
struct FakeAdServices {
    explicit FakeAdServices(ho::World& world) {
        auto& services = ho::ad_services(world);
        auto p = std::make_unique<FakePrimary>(services.main_thread_queue());
        auto s = std::make_unique<FakeSecondary>();
        auto c = std::make_unique<FakeConsent>();
        // The pointers are taken before the moves below, since a moved-from `unique_ptr` is null.
        primary = p.get();
        secondary = s.get();
        consent = c.get();
        services.use_primary(std::move(p));
        services.use_secondary(std::move(s));
        services.use_consent(std::move(c));
    }
    FakePrimary* primary;
    FakeSecondary* secondary;
    FakeConsent* consent;
};

}  // namespace test
