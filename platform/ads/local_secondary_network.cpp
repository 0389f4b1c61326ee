/*
 * Plays the part of a second advert network, one that works by named placements and listeners
 * instead of advert objects. A load is judged at once and answered after the latency; a filled
 * placement then sits in Core's stock until a show uses it up. There is a single banner for the
 * whole network, and refresh_banner alone decides whether it is on screen. Listeners are kept by
 * pointer with a lifetime token and told through the main-thread queue, while timers hold Core
 * weakly. initialize has to complete before loads and shows can succeed.
 */
#include "platform/ads/local_secondary_network.h"

#include "platform/ads/ad_clock.h"
#include "platform/ads/advert_screen.h"
#include "platform/ads/main_thread_queue.h"
#include "platform/ads/network_behaviour.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"

#include <map>
#include <set>

namespace ho {
namespace {

// unknown stands both for a placement nobody configured and for one whose configured kind is not
// recognised.
enum class PlacementKind { unknown, banner, interstitial, rewarded };

// The placements the network serves unless the settings name their own.
const std::map<std::string, PlacementKind, std::less<>> default_placements = {
    {"Banner_Android", PlacementKind::banner},
    {"Interstitial_Android", PlacementKind::interstitial},
    {"Interstitial_iOS", PlacementKind::interstitial},
    {"Rewarded_Android", PlacementKind::rewarded},
    {"Rewarded_iOS", PlacementKind::rewarded},
};

// The match is exact, so "Banner" with a capital gives unknown.
PlacementKind kind_named(const std::string& name) {
    if (name == "banner") return PlacementKind::banner;
    if (name == "interstitial") return PlacementKind::interstitial;
    if (name == "rewarded") return PlacementKind::rewarded;
    return PlacementKind::unknown;
}

// unknown would come out as interstitial here, so callers turn it away first, as refusal and show
// do.
AdFormat format_of(PlacementKind kind) {
    if (kind == PlacementKind::banner) return AdFormat::banner;
    return kind == PlacementKind::rewarded ? AdFormat::rewarded : AdFormat::interstitial;
}

// The switch has no default, which lets the compiler warn when an enumerator is added without a
// case. The final return only serves values outside the enumeration.
AdPosition screen_position(SecondaryBannerPosition position) {
    switch (position) {
        case SecondaryBannerPosition::top_left: return AdPosition::top_left;
        case SecondaryBannerPosition::top_center: return AdPosition::top;
        case SecondaryBannerPosition::top_right: return AdPosition::top_right;
        case SecondaryBannerPosition::bottom_left: return AdPosition::bottom_left;
        case SecondaryBannerPosition::bottom_center: return AdPosition::bottom;
        case SecondaryBannerPosition::bottom_right: return AdPosition::bottom_right;
        case SecondaryBannerPosition::center: return AdPosition::center;
    }
    return AdPosition::top;
}

// Why a load fails. Load listeners get both parts, a banner's on_error only the message.
struct LoadRefusal {
    SecondaryLoadError error;
    std::string message;
};

}  // namespace

// State shared by the network and its pending timers. The banner slot is taken here and given back
// in the network's destructor, so the screen has to outlive both.
struct LocalSecondaryNetwork::Core {
    Core(LocalAdContext c) : context(std::move(c)), behaviour(context.world, "ads.secondary") {
        slot = context.screen.add_banner_slot();
    }

    // Has to stay declared before behaviour, which is initialised from context.world.
    LocalAdContext context;
    NetworkBehaviour behaviour;
    enum class Start { not_started, pending, done };
    // Unlike a finished start-up, one that fails on an empty game identifier goes back to
    // not_started, so initialize can be called again.
    Start start = Start::not_started;
    std::string game_id;
    bool test_mode = false;
    // Loaded placements, and whether the load was allowed to personalise.
    std::map<std::string, bool, std::less<>> loaded;

    SecondaryBannerPosition banner_position = SecondaryBannerPosition::top_center;
    std::string banner_placement;
    bool banner_loaded = false;
    bool banner_personalised = false;
    // What the game asked for, kept even while no banner is loaded.
    bool banner_wanted = false;
    // What refresh_banner last put on screen; comparing with it is how a change is noticed.
    bool banner_visible = false;
    BannerShowOptions banner_options;
    int slot = 0;

    // Looks the placement up afresh on each call. A placements object in the settings replaces the
    // defaults as a whole: if it holds only "Main": "rewarded", then Rewarded_Android is unknown.
    PlacementKind kind(std::string_view placement) const {
        const Settings* settings = context.world.find_service<Settings>();
        const nlohmann::json* configured = nullptr;
        if (settings) {
            const auto& d = settings->data();
            // Every level is checked before it is indexed, because reading a missing key from a
            // const json object with [] is undefined.
            if (d.contains("ads") && d["ads"].is_object() && d["ads"].contains("secondary") &&
                d["ads"]["secondary"].is_object() && d["ads"]["secondary"].contains("placements") &&
                d["ads"]["secondary"]["placements"].is_object())
                configured = &d["ads"]["secondary"]["placements"];
        }
        if (configured) {
            auto it = configured->find(std::string(placement));
            // An entry that is not a string counts as unknown; converting it would throw.
            return it != configured->end() && it->is_string() ? kind_named(it->get<std::string>()) : PlacementKind::unknown;
        }
        auto it = default_placements.find(placement);
        return it == default_placements.end() ? PlacementKind::unknown : it->second;
    }

    // Without a consent answer to ask, the request is not personalised.
    bool personalised() const { return context.personalised_allowed && context.personalised_allowed(); }

    // Decides at the request what the load will answer, reporting the first reason that applies.
    // Of `expected` only banner or not banner matters, so load passes interstitial for rewarded
    // placements too.
    std::optional<LoadRefusal> refusal(std::string_view placement, PlacementKind expected) {
        const PlacementKind k = kind(placement);
        if (placement.empty()) return LoadRefusal{SecondaryLoadError::invalid_argument, "the placement is empty"};
        // The comparison catches a banner asked for as a full-screen advert and the reverse.
        // Rewarded_Android with interstitial expected compares false with false and passes; with
        // banner expected it compares true with false and is refused.
        if (k == PlacementKind::unknown || (expected == PlacementKind::banner) != (k == PlacementKind::banner))
            return LoadRefusal{SecondaryLoadError::invalid_argument, "no such placement: " + std::string(placement)};
        if (start != Start::done) return LoadRefusal{SecondaryLoadError::initialize_failed, "the network is not initialised"};
        if (!behaviour.online()) return LoadRefusal{SecondaryLoadError::internal_error, "no internet connection"};
        if (auto code = behaviour.failure_code()) {
            // Codes up to timeout are passed on as that enumerator; larger ones become
            // internal_error with the number kept in the message.
            const bool known = *code <= int(SecondaryLoadError::timeout);
            return LoadRefusal{known ? static_cast<SecondaryLoadError>(*code) : SecondaryLoadError::internal_error,
                               "the network answers with error code " + std::to_string(*code)};
        }
        // Comes last, so a load refused for another reason never reaches next_fill.
        if (!behaviour.next_fill(format_of(k))) return LoadRefusal{SecondaryLoadError::no_fill, "no advert to fill this placement"};
        return std::nullopt;
    }

    // Puts the banner on screen or takes it off, and tells the show options when that changed.
    void refresh_banner() {
        const bool was_visible = banner_visible;
        banner_visible = banner_wanted && banner_loaded;
        // The screen is told even when visibility stays the same, because the position or the
        // personalisation may have changed.
        if (banner_visible)
            context.screen.show_banner(slot, {AdNetwork::secondary, AdSize::banner(), screen_position(banner_position),
                                              banner_personalised});
        else
            context.screen.hide_banner(slot);
        // The callbacks mark changes only: showing a banner that is already up does not call
        // on_shown.
        if (banner_visible == was_visible) return;
        const auto& told = banner_visible ? banner_options.on_shown : banner_options.on_hidden;
        if (told) context.queue.post(told);
    }
};

namespace {

// A listener as the network holds it: by pointer, with the lifetime token taken when the game
// handed it over, so a listener gone by the time of the answer is never touched.
template <typename Listener>
struct Held {
    Listener* listener = nullptr;
    std::weak_ptr<char> token;
};

// Takes the token while the listener is certainly alive. A null listener gives an empty Held,
// which tell ignores.
template <typename Listener>
Held<Listener> hold(Listener* listener) {
    return listener ? Held<Listener>{listener, listener->listener_token()} : Held<Listener>{};
}

// Callers spell out the listener type because it cannot be deduced from a lambda passed as a
// std::function.
template <typename Listener>
void tell(MainThreadQueue& queue, const Held<Listener>& held, std::function<void(Listener&)> event) {
    if (!held.listener) return;
    queue.post([held, event = std::move(event)] {
        // Checked when the event runs, not when it is posted. This holds as long as listeners are
        // destroyed on the thread that runs the queue; elsewhere one could vanish between the
        // check and the call.
        if (!held.token.expired()) event(*held.listener);
    });
}

}  // namespace

LocalSecondaryNetwork::LocalSecondaryNetwork(LocalAdContext context) : core_(std::make_shared<Core>(std::move(context))) {}

// Takes the banner down with its slot. Running timers are not cancelled; they find Core gone and
// return.
LocalSecondaryNetwork::~LocalSecondaryNetwork() { core_->context.screen.remove_banner_slot(core_->slot); }

bool LocalSecondaryNetwork::is_initialized() const { return core_->start == Core::Start::done; }

bool LocalSecondaryNetwork::is_supported() const {
    const Device* device = core_->context.world.find_service<Device>();
    // Without a device the platform counts as Android, and without settings the switch counts as
    // on, so a bare world still has a working network.
    const RuntimePlatform platform = device ? device->platform() : RuntimePlatform::android;
    const Settings* settings = core_->context.world.find_service<Settings>();
    const bool switched_on = !settings || settings->get_bool("ads.secondary.supported", true);
    return switched_on && platform != RuntimePlatform::linux_player;
}

// Only a call in the not_started state does anything. One made while pending or done returns
// without telling its listener.
void LocalSecondaryNetwork::initialize(std::string_view game_id, bool test_mode, SecondaryInitListener* listener) {
    Core& core = *core_;
    if (core.start != Core::Start::not_started) return;
    MainThreadQueue& queue = core.context.queue;
    const auto held = hold(listener);
    // Refused before the state changes, so start stays not_started and the listener is told
    // without the latency.
    if (!is_supported()) {
        tell<SecondaryInitListener>(queue, held, [](SecondaryInitListener& l) {
            l.OnInitializationFailed(SecondaryInitError::internal_error, "the network does not serve this platform");
        });
        return;
    }
    core.start = Core::Start::pending;
    core.test_mode = test_mode;
    std::weak_ptr<Core> weak = core_;
    core.context.clock.after(core.behaviour.latency(), [weak, id = std::string(game_id), held] {
        auto c = weak.lock();
        if (!c) return;
        // The empty identifier is only reported after the latency, and until then further calls to
        // initialize are ignored as pending.
        if (id.empty()) {
            c->start = Core::Start::not_started;
            tell<SecondaryInitListener>(c->context.queue, held, [](SecondaryInitListener& l) {
                l.OnInitializationFailed(SecondaryInitError::invalid_argument, "the game identifier is empty");
            });
            return;
        }
        // Set before the listener is told, so it can start loading from inside
        // OnInitializationComplete.
        c->start = Core::Start::done;
        c->game_id = id;
        tell<SecondaryInitListener>(c->context.queue, held, [](SecondaryInitListener& l) { l.OnInitializationComplete(); });
    });
}

bool LocalSecondaryNetwork::test_mode() const { return core_->test_mode; }
std::string LocalSecondaryNetwork::game_id() const { return core_->game_id; }

// True from a filled load until the placement is shown. Banners never appear here, since load
// refuses them and load_banner keeps its own flag.
bool LocalSecondaryNetwork::loaded(std::string_view placement) const {
    return core_->loaded.find(placement) != core_->loaded.end();
}

// Serves interstitial and rewarded placements alike. The outcome and the consent are fixed now and
// only delivered later, so going offline during the latency does not change the answer.
void LocalSecondaryNetwork::load(std::string_view placement, SecondaryLoadListener* listener) {
    Core& core = *core_;
    auto refusal = core.refusal(placement, PlacementKind::interstitial);
    const bool personalised = core.personalised();
    std::weak_ptr<Core> weak = core_;
    // The timer keeps its own copy of the name, since the caller's view may not last, and the
    // listener's token is taken now, not when the timer fires.
    core.context.clock.after(core.behaviour.latency(), [weak, name = std::string(placement), refusal, personalised,
                                                        held = hold(listener)] {
        auto c = weak.lock();
        if (!c) return;
        if (refusal) {
            tell<SecondaryLoadListener>(c->context.queue, held, [name, refusal](SecondaryLoadListener& l) {
                l.OnAdsFailedToLoad(name, refusal->error, refusal->message);
            });
            return;
        }
        // A placement holds one advert at most. Loading it twice overwrites the entry, and a
        // single show empties it.
        c->loaded[name] = personalised;
        tell<SecondaryLoadListener>(c->context.queue, held, [name](SecondaryLoadListener& l) { l.OnAdsAdLoaded(name); });
    });
}

// Checks run from the network's state to the placement, its stock and the screen, and the first
// that fails is reported through the listener. A failure leaves the stock as it was.
void LocalSecondaryNetwork::show(std::string_view placement, SecondaryShowListener* listener) {
    Core& core = *core_;
    MainThreadQueue& queue = core.context.queue;
    const std::string name(placement);
    const auto held = hold(listener);
    auto fail = [&](SecondaryShowError error, std::string message) {
        tell<SecondaryShowListener>(queue, held, [name, error, message](SecondaryShowListener& l) {
            l.OnAdsShowFailure(name, error, message);
        });
    };
    const PlacementKind kind = core.kind(placement);
    if (core.start != Core::Start::done) return fail(SecondaryShowError::not_initialized, "the network is not initialised");
    if (kind == PlacementKind::unknown || kind == PlacementKind::banner)
        return fail(SecondaryShowError::invalid_argument, "no such placement: " + name);
    auto stock = core.loaded.find(placement);
    if (stock == core.loaded.end()) return fail(SecondaryShowError::not_ready, "the placement " + name + " is not loaded");
    if (core.context.screen.busy()) return fail(SecondaryShowError::already_showing, "another advert is on screen");

    const bool rewarded = kind == PlacementKind::rewarded;
    FullScreenRequest request;
    request.format = format_of(kind);
    request.network = AdNetwork::secondary;
    // The consent as it stood at the load, because that is when the advert was requested.
    request.personalised = stock->second;
    request.rewarded = rewarded;
    request.countdown = core.behaviour.countdown();
    // Keeps the queue by reference and the listener by token: the queue has to outlive the advert
    // on screen, the listener need not.
    request.closed = [&queue, held, name, rewarded](bool earned) {
        // An advert without a reward counts as completed however it closes. A rewarded one closed
        // with earned false is skipped, which tells the game not to pay.
        const auto state = !rewarded || earned ? ShowCompletionState::completed : ShowCompletionState::skipped;
        tell<SecondaryShowListener>(queue, held, [name, state](SecondaryShowListener& l) { l.OnAdsShowComplete(name, state); });
    };
    request.clicked = [&queue, held, name] {
        tell<SecondaryShowListener>(queue, held, [name](SecondaryShowListener& l) { l.OnAdsShowClick(name); });
    };
    if (!core.context.screen.present(std::move(request)))
        return fail(SecondaryShowError::internal_error, "there is no screen to show the advert on");
    // Used up only after the screen has accepted the advert, so a failed present leaves it loaded
    // for another try.
    core.loaded.erase(stock);
    tell<SecondaryShowListener>(queue, held, [name](SecondaryShowListener& l) { l.OnAdsShowStart(name); });
}

void LocalSecondaryNetwork::set_banner_position(SecondaryBannerPosition position) {
    core_->banner_position = position;
    // Moves a banner that is up. Otherwise the position is just kept and applies the next time the
    // banner is shown.
    if (core_->banner_visible) core_->refresh_banner();
}

void LocalSecondaryNetwork::load_banner(std::string_view placement, BannerLoadOptions options) {
    Core& core = *core_;
    auto refusal = core.refusal(placement, PlacementKind::banner);
    const bool personalised = core.personalised();
    std::weak_ptr<Core> weak = core_;
    core.context.clock.after(core.behaviour.latency(), [weak, name = std::string(placement), refusal, personalised,
                                                        options = std::move(options)] {
        auto c = weak.lock();
        if (!c) return;
        // Only on_error hears of this. A banner loaded earlier stays loaded and, if it was
        // showing, on screen.
        if (refusal) {
            if (options.on_error) c->context.queue.post([on_error = options.on_error, message = refusal->message] { on_error(message); });
            return;
        }
        c->banner_placement = name;
        c->banner_loaded = true;
        c->banner_personalised = personalised;
        // Queued before the refresh, so on_loaded goes into the queue ahead of on_shown.
        if (options.on_loaded) c->context.queue.post(options.on_loaded);
        // A show asked for while the load was running takes effect here.
        c->refresh_banner();
    });
}

void LocalSecondaryNetwork::show_banner(std::string_view placement, BannerShowOptions options) {
    Core& core = *core_;
    // A show of another placement than the one loaded waits for that placement's load.
    if (core.banner_loaded && core.banner_placement != placement) core.banner_loaded = false;
    core.banner_wanted = true;
    // Replaced before the refresh, so a banner that appears now reports to the callbacks given
    // with this call.
    core.banner_options = std::move(options);
    core.refresh_banner();
}

// Leaves banner_loaded set, so showing the same placement again needs no new load. on_hidden is
// only called if the banner was visible.
void LocalSecondaryNetwork::hide_banner() {
    core_->banner_wanted = false;
    core_->refresh_banner();
}

std::string LocalSecondaryNetwork::test_game_id() const { return core_->behaviour.text("test_game_id", "1000007"); }

}  // namespace ho
