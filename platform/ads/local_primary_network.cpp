/*
 * Plays the part of an advert network inside the process. A load is judged when it is asked for,
 * its answer waits on the clock for the configured latency, and the result reaches the game
 * through the main-thread queue; start-up answers and app-state changes go out on worker threads
 * instead. One Core holds the shared state: the network owns it, while adverts, banners and
 * pending timers keep weak pointers and do nothing once it is gone. initialize has to finish
 * before a load can fill. Full-screen adverts are used up by one showing, whereas a banner view
 * stays and may be loaded again and again.
 */
#include "platform/ads/local_primary_network.h"

#include "platform/ads/ad_clock.h"
#include "platform/ads/advert_screen.h"
#include "platform/ads/main_thread_queue.h"
#include "platform/ads/network_behaviour.h"
#include "platform/ads/worker_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <map>
#include <mutex>

namespace ho {

// State that outlives single calls. Whoever is not the network locks a weak pointer to it at each
// use, so a timer that comes due after the network's destruction finds nothing and stops.
struct LocalPrimaryNetwork::Core {
    Core(LocalAdContext c) : context(std::move(c)), behaviour(context.world, "ads.primary") {}

    // Has to stay declared before behaviour: members are initialised in declaration order, and
    // behaviour is built from context.world.
    LocalAdContext context;
    NetworkBehaviour behaviour;
    RequestConfiguration configuration;
    bool pause_on_background = false;

    enum class Start { not_started, pending, done };
    // Moves only forward, from not_started through pending to done.
    Start start = Start::not_started;
    InitializationStatus status;
    // Callbacks of the initialize calls made before start-up finished, answered together and in
    // call order.
    std::vector<std::function<void(const InitializationStatus&)>> waiting_for_start;

    // Read on the worker threads that tell of app-state changes, changed on the main thread.
    mutable std::mutex subscribers_mutex;
    // Keyed by rising identifier, so walking the map gives the handlers in the order they
    // subscribed.
    std::map<int, std::function<void(AppState)>> subscribers;
    int next_subscriber = 1;
    // The state last noticed. It starts as foreground, so a game that begins in the background is
    // told so on the first frame that sees it.
    bool in_background = false;
    int app_state_hook = 0;

    // Why a load asked for now fails, or nothing when it fills. Decided at the request, answered
    // after the latency: what the network saw when it was asked is what it answers.
    std::optional<AdError> refusal(AdFormat format, std::string_view unit_id) {
        // The first reason that applies is the one reported, so an empty identifier is named as
        // such even before start-up has finished.
        if (unit_id.empty())
            return AdError{AdErrorCode::invalid_request, "the unit identifier is empty (no identifier for this platform)"};
        if (start != Start::done)
            return AdError{AdErrorCode::not_initialized, "the network has not finished initialising"};
        if (!behaviour.online()) return AdError{AdErrorCode::network_error, "no internet connection"};
        if (auto code = behaviour.failure_code()) {
            // A code up to not_initialized is passed on as that enumerator. A larger one becomes
            // internal_error, and only the message keeps the number.
            const bool known = *code <= int(AdErrorCode::not_initialized);
            return AdError{known ? static_cast<AdErrorCode>(*code) : AdErrorCode::internal_error,
                           "the network answers with error code " + std::to_string(*code)};
        }
        // Asked last, so a request refused for another reason never reaches next_fill.
        if (!behaviour.next_fill(format)) return AdError{AdErrorCode::no_fill, "no advert to fill this request"};
        return std::nullopt;
    }

    // Runs once a frame from the clock hook and compares the device with the last state seen.
    // Without a device the game counts as being in the foreground.
    void tell_app_state() {
        const Device* device = context.world.find_service<Device>();
        const bool background = device && device->in_background();
        if (background == in_background) return;
        // Recorded even when nobody is subscribed, so a later subscriber hears of the next change
        // and not of one that is already past.
        in_background = background;
        const AppState state = background ? AppState::background : AppState::foreground;
        std::vector<std::function<void(AppState)>> handlers;
        {
            // Held only while copying. The handlers run later without the lock, so one of them may
            // subscribe or unsubscribe without blocking itself. A handler removed after the copy
            // still gets this one change.
            std::lock_guard lock(subscribers_mutex);
            for (const auto& [id, handler] : subscribers) handlers.push_back(handler);
        }
        if (handlers.empty()) return;
        // One job for all the handlers, so they run one after another; a job for each could let
        // them overlap or change places.
        context.workers.dispatch([handlers = std::move(handlers), state] {
            for (const auto& handler : handlers) handler(state);
        });
    }
};

namespace {

using Core = LocalPrimaryNetwork::Core;

// Fixed amounts, so a test can predict what on_paid reports: both rewarded formats give 32000, a
// banner 1200. A value outside the enumeration gives 0.
AdValue impression_value(AdFormat format) {
    switch (format) {
        case AdFormat::banner: return {"USD", 1200};
        case AdFormat::interstitial: return {"USD", 18000};
        case AdFormat::rewarded:
        case AdFormat::rewarded_interstitial: return {"USD", 32000};
        case AdFormat::app_open: return {"USD", 9000};
    }
    return {"USD", 0};
}

// The behaviour the four full-screen formats share; `Base` is the format's interface.
template <typename Base>
class LocalFullScreen : public Base, public std::enable_shared_from_this<LocalFullScreen<Base>> {
public:
    LocalFullScreen(std::weak_ptr<Core> core, AdFormat format, std::string unit_id, bool personalised)
        : core_(std::move(core)), format_(format), unit_id_(std::move(unit_id)), personalised_(personalised) {}

    // An answer for this moment only, since another advert may take the screen before show is
    // called. That is why present makes the same checks again.
    bool can_show() const override {
        auto core = core_.lock();
        return core && !shown_ && !destroyed_ && !core->context.screen.busy();
    }
    // Sets a flag that can_show and present read. It does not take an advert off the screen.
    void destroy() override { destroyed_ = true; }
    AdFormat format() const override { return format_; }
    const std::string& unit_id() const override { return unit_id_; }
    bool personalised() const override { return personalised_; }

protected:
    // The shared body of every show. Failures and events are delivered through the queue, never
    // returned, so the game's handlers do not run inside its own call to show. When the network is
    // gone there is no queue to answer on, and the call ends silently.
    void present(RewardCallback on_reward) {
        auto core = core_.lock();
        if (!core) return;
        MainThreadQueue& queue = core->context.queue;
        // The call needs this-> because the base class depends on the template parameter and its
        // members are not found by plain name.
        std::weak_ptr<FullScreenAd> self = this->shared_from_this();
        // Captures by reference, which holds because it is only called before present returns.
        // What it delivers owns its error.
        auto fail = [&](AdErrorCode code, std::string message) {
            deliver(queue, self, [error = AdError{code, std::move(message)}](FullScreenAd& ad) {
                call_handler(ad.on_failed_to_show, error);
            });
        };
        if (destroyed_) return fail(AdErrorCode::not_ready, "the advert has been destroyed");
        if (shown_) return fail(AdErrorCode::not_ready, "the advert has already been shown");
        if (core->context.screen.busy()) return fail(AdErrorCode::not_ready, "another advert is on screen");

        const bool rewarded = format_ == AdFormat::rewarded || format_ == AdFormat::rewarded_interstitial;
        // Read at the moment of showing, so a setting changed since the load counts.
        const Reward reward{"coins", core->behaviour.number("reward_amount", 10.0)};
        FullScreenRequest request;
        request.format = format_;
        request.network = AdNetwork::primary;
        request.personalised = personalised_;
        request.rewarded = rewarded;
        request.countdown = core->behaviour.countdown();
        // Holds the advert weakly but the queue by reference, so the queue has to outlive any
        // request the screen still keeps.
        request.closed = [&queue, self, on_reward = std::move(on_reward), reward](bool earned) {
            // The reward is reported before the advert says it closed, as on a phone.
            if (earned && on_reward) deliver(queue, self, [on_reward, reward](FullScreenAd&) { on_reward(reward); });
            deliver(queue, self, [](FullScreenAd& ad) { call_handler(ad.on_full_screen_closed); });
        };
        request.clicked = [&queue, self] { deliver(queue, self, [](FullScreenAd& ad) { call_handler(ad.on_clicked); }); };
        // A refusal by the screen leaves shown_ false, so the same advert can be tried again.
        if (!core->context.screen.present(std::move(request)))
            return fail(AdErrorCode::internal_error, "there is no screen to show the advert on");

        shown_ = true;
        const AdValue value = impression_value(format_);
        // Sent as one delivery, which keeps the order opened, impression, paid with nothing else
        // from the queue in between.
        deliver(queue, self, [value](FullScreenAd& ad) {
            call_handler(ad.on_full_screen_opened);
            call_handler(ad.on_impression);
            call_handler(ad.on_paid, value);
        });
    }

private:
    std::weak_ptr<Core> core_;
    AdFormat format_;
    std::string unit_id_;
    bool personalised_;
    // Set once the screen has accepted the advert and never cleared, so another load is needed for
    // another showing.
    bool shown_ = false;
    bool destroyed_ = false;
};

class LocalInterstitial final : public LocalFullScreen<InterstitialAd> {
public:
    using LocalFullScreen::LocalFullScreen;
    // The null callback makes the closed handler skip the reward and report the closing alone.
    void show() override { present(nullptr); }
};

class LocalRewarded final : public LocalFullScreen<RewardedAd> {
public:
    using LocalFullScreen::LocalFullScreen;
    void show(RewardCallback on_reward) override { present(std::move(on_reward)); }
};

class LocalRewardedInterstitial final : public LocalFullScreen<RewardedInterstitialAd> {
public:
    using LocalFullScreen::LocalFullScreen;
    void show(RewardCallback on_reward) override { present(std::move(on_reward)); }
};

class LocalAppOpen final : public LocalFullScreen<AppOpenAd> {
public:
    using LocalFullScreen::LocalFullScreen;
    void show() override { present(nullptr); }
};

// Whether the banner is on screen follows from three flags, shown_, loaded_ and destroyed_. Each
// method that changes one of them calls refresh, which brings the screen into line; a new method
// that touches them has to do the same. The view must be owned by a shared_ptr, as create_banner
// arranges, because load and refresh call shared_from_this.
class LocalBannerView final : public BannerView, public std::enable_shared_from_this<LocalBannerView> {
public:
    LocalBannerView(std::weak_ptr<Core> core, std::string unit_id, AdSize size, AdPosition position)
        : core_(std::move(core)), unit_id_(std::move(unit_id)), size_(size), position_(position) {
        if (auto c = core_.lock()) slot_ = c->context.screen.add_banner_slot();
    }
    // Gives the slot back directly. shared_from_this can no longer be used during destruction.
    ~LocalBannerView() override {
        if (auto c = core_.lock()) c->context.screen.remove_banner_slot(slot_);
    }

    void load(const AdRequest&) override {
        auto core = core_.lock();
        if (!core || destroyed_) return;
        // Numbers the loads so that only the latest is answered. With two quick loads numbered 1
        // and 2, generation_ is already 2 when answer 1 comes due, so answer drops it and calls no
        // handler.
        const int generation = ++generation_;
        auto refusal = core->refusal(AdFormat::banner, unit_id_);
        // Taken at the request and carried to the answer. A missing function counts as no.
        const bool personalised = core->context.personalised_allowed && core->context.personalised_allowed();
        std::weak_ptr<LocalBannerView> self = shared_from_this();
        core->context.clock.after(core->behaviour.latency(), [self, generation, refusal, personalised] {
            if (auto banner = self.lock()) banner->answer(generation, refusal, personalised);
        });
    }
    // May come before the load is answered: the wish is kept in shown_ and the banner appears when
    // answer calls refresh.
    void show() override {
        shown_ = true;
        refresh();
    }
    void hide() override {
        shown_ = false;
        refresh();
    }
    // Final, as nothing clears the flag. Later loads return at once and answers still on their way
    // are dropped.
    void destroy() override {
        destroyed_ = true;
        refresh();
    }

    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    const std::string& unit_id() const override { return unit_id_; }
    bool loaded() const override { return loaded_; }
    bool visible() const override { return shown_ && loaded_ && !destroyed_; }

private:
    void answer(int generation, const std::optional<AdError>& refusal, bool personalised) {
        auto core = core_.lock();
        if (!core || destroyed_ || generation != generation_) return;
        std::weak_ptr<BannerView> self = shared_from_this();
        // A failed load leaves loaded_ alone, so an advert that filled earlier stays on screen.
        if (refusal) {
            deliver(core->context.queue, self, [error = *refusal](BannerView& b) { call_handler(b.on_failed_to_load, error); });
            return;
        }
        loaded_ = true;
        personalised_ = personalised;
        // Each filled load counts as a new advert and earns its own impression.
        impression_sent_ = false;
        // Queued before refresh, which may queue the impression, so on_loaded goes in first.
        deliver(core->context.queue, self, [](BannerView& b) { call_handler(b.on_loaded); });
        refresh();
    }

    void refresh() {
        auto core = core_.lock();
        if (!core) return;
        AdvertScreen& screen = core->context.screen;
        if (!visible()) {
            screen.hide_banner(slot_);
            return;
        }
        screen.show_banner(slot_, {AdNetwork::primary, size_, position_, personalised_});
        // Hiding and showing the same advert counts once: load, hide, show gives one impression,
        // and a second only follows another filled load.
        if (impression_sent_) return;
        impression_sent_ = true;
        std::weak_ptr<BannerView> self = shared_from_this();
        deliver(core->context.queue, self, [value = impression_value(AdFormat::banner)](BannerView& b) {
            call_handler(b.on_impression);
            call_handler(b.on_paid, value);
        });
    }

    std::weak_ptr<Core> core_;
    std::string unit_id_;
    AdSize size_;
    AdPosition position_;
    int slot_ = 0;
    int generation_ = 0;
    // A new banner view shows itself once loaded, unless hidden first.
    bool shown_ = true;
    bool loaded_ = false;
    bool destroyed_ = false;
    bool personalised_ = false;
    bool impression_sent_ = false;
};

}  // namespace

LocalPrimaryNetwork::LocalPrimaryNetwork(LocalAdContext context) : core_(std::make_shared<Core>(std::move(context))) {
    // The hook holds Core weakly; a strong pointer stored in the clock would keep Core alive after
    // the network.
    std::weak_ptr<Core> core = core_;
    core_->app_state_hook = core_->context.clock.each_frame([core] {
        if (auto c = core.lock()) c->tell_app_state();
    });
}

// Stops the per-frame hook. Timers already started are not cancelled and rely on their weak
// pointers.
LocalPrimaryNetwork::~LocalPrimaryNetwork() { core_->context.clock.remove(core_->app_state_hook); }

void LocalPrimaryNetwork::set_ios_app_pause_on_background(bool pause) { core_->pause_on_background = pause; }

void LocalPrimaryNetwork::set_request_configuration(const RequestConfiguration& configuration) {
    core_->configuration = configuration;
}

RequestConfiguration LocalPrimaryNetwork::request_configuration() const { return core_->configuration; }
bool LocalPrimaryNetwork::pauses_on_background() const { return core_->pause_on_background; }

// Each call gets one answer. The first starts the timer, those made while it runs join the waiting
// list, and those made afterwards are answered straight away with the stored status. Connection
// and failure settings are not consulted, so start-up succeeds offline too.
void LocalPrimaryNetwork::initialize(std::function<void(const InitializationStatus&)> on_complete) {
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing.
    if (!on_complete) on_complete = [](const InitializationStatus&) {};
    Core& core = *core_;
    if (core.start == Core::Start::done) {
        core.context.workers.dispatch([on_complete, status = core.status] { on_complete(status); });
        return;
    }
    core.waiting_for_start.push_back(std::move(on_complete));
    if (core.start == Core::Start::pending) return;
    core.start = Core::Start::pending;
    std::weak_ptr<Core> weak = core_;
    core.context.clock.after(core.behaviour.latency(), [weak] {
        auto c = weak.lock();
        if (!c) return;
        // Set before the callbacks are dispatched, so a callback that asks initialized() gets true
        // and may load.
        c->start = Core::Start::done;
        c->status = {true, "the local primary network is ready"};
        auto waiting = std::move(c->waiting_for_start);
        c->waiting_for_start.clear();
        // These run on a worker thread. A callback that touches main-thread state has to hand that
        // work to run_on_next_frame.
        c->context.workers.dispatch([waiting = std::move(waiting), status = c->status] {
            for (const auto& callback : waiting) callback(status);
        });
    });
}

bool LocalPrimaryNetwork::initialized() const { return core_->start == Core::Start::done; }

int LocalPrimaryNetwork::subscribe_app_state(std::function<void(AppState)> handler) {
    std::lock_guard lock(core_->subscribers_mutex);
    const int id = core_->next_subscriber++;
    // An empty handler still uses up an identifier but is not stored, so tell_app_state never
    // calls an empty function. Passing that identifier to unsubscribe_app_state is harmless.
    if (handler) core_->subscribers[id] = std::move(handler);
    return id;
}

void LocalPrimaryNetwork::unsubscribe_app_state(int subscription) {
    std::lock_guard lock(core_->subscribers_mutex);
    core_->subscribers.erase(subscription);
}

void LocalPrimaryNetwork::run_on_next_frame(std::function<void()> work) { core_->context.queue.post(std::move(work)); }

std::shared_ptr<BannerView> LocalPrimaryNetwork::create_banner(std::string_view unit_id, AdSize size, AdPosition position) {
    return std::make_shared<LocalBannerView>(core_, std::string(unit_id), size, position);
}

// The common path of the four full-screen loads: Ad is the interface the game receives, Local the
// class made for it. Refusal and consent are fixed now, while the advert is only made when the
// latency has passed.
template <typename Ad, typename Local>
void LocalPrimaryNetwork::load_full_screen(AdFormat format, std::string_view unit_id, AdLoadCallback<Ad> on_loaded) {
    Core& core = *core_;
    auto refusal = core.refusal(format, unit_id);
    const bool personalised = core.context.personalised_allowed && core.context.personalised_allowed();
    std::weak_ptr<Core> weak = core_;
    // The identifier is copied into a string because the caller's view may be dangling by the time
    // the timer fires.
    core.context.clock.after(core.behaviour.latency(), [weak, format, unit = std::string(unit_id), refusal, personalised,
                                                        on_loaded = std::move(on_loaded)] {
        auto c = weak.lock();
        if (!c || !on_loaded) return;
        std::shared_ptr<Ad> ad;
        if (!refusal) ad = std::make_shared<Local>(weak, format, unit, personalised);
        // Exactly one of the two is set: an advert without an error, or an error with a null
        // advert.
        c->context.queue.post([on_loaded, ad, refusal] { on_loaded(ad, refusal); });
    });
}

void LocalPrimaryNetwork::load_interstitial(std::string_view unit_id, const AdRequest&,
                                            AdLoadCallback<InterstitialAd> on_loaded) {
    load_full_screen<InterstitialAd, LocalInterstitial>(AdFormat::interstitial, unit_id, std::move(on_loaded));
}

void LocalPrimaryNetwork::load_rewarded(std::string_view unit_id, const AdRequest&, AdLoadCallback<RewardedAd> on_loaded) {
    load_full_screen<RewardedAd, LocalRewarded>(AdFormat::rewarded, unit_id, std::move(on_loaded));
}

void LocalPrimaryNetwork::load_rewarded_interstitial(std::string_view unit_id, const AdRequest&,
                                                     AdLoadCallback<RewardedInterstitialAd> on_loaded) {
    load_full_screen<RewardedInterstitialAd, LocalRewardedInterstitial>(AdFormat::rewarded_interstitial, unit_id,
                                                                        std::move(on_loaded));
}

void LocalPrimaryNetwork::load_app_open(std::string_view unit_id, ScreenOrientation, const AdRequest&,
                                        AdLoadCallback<AppOpenAd> on_loaded) {
    load_full_screen<AppOpenAd, LocalAppOpen>(AdFormat::app_open, unit_id, std::move(on_loaded));
}

void LocalPrimaryNetwork::open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed) {
    log_info("ad inspector: the local primary network serves house adverts only; there is nothing to inspect");
    // Answered through the queue, not inside this call; nullopt means it closed without an error.
    if (on_closed) core_->context.queue.post([on_closed] { on_closed(std::nullopt); });
}

std::string LocalPrimaryNetwork::sample_unit_id(AdFormat format, RuntimePlatform platform) const {
    // The Linux player has no identifiers. Loading with the empty string returned here is refused
    // as invalid_request.
    if (platform == RuntimePlatform::linux_player) return {};
    // Anything but an iPhone uses the Android column, so the setting read is sample_units.android.
    // plus the format's name, and the fallback is primary-sample/android/ plus the same name.
    const std::string column = platform == RuntimePlatform::iphone ? "iphone" : "android";
    const std::string fallback = "primary-sample/" + column + "/" + to_string(format);
    return core_->behaviour.text("sample_units." + column + "." + to_string(format), fallback);
}

std::string LocalPrimaryNetwork::targeting_keyword() const { return core_->behaviour.text("keyword", "woodland"); }

}  // namespace ho
