#pragma once
// The primary advert network, as the game's ad controller talks to it: request configuration,
// initialisation, banners, the four full-screen formats, app-state notices and the hand-off to the
// main thread. Reach it with `ho::primary_ads(world)` (platform/ads/ad_services.h).
//
// Threads, as on a phone:
//   - the initialisation callback and the app-state handlers run on the network's WORKER thread.
//     They may log (the log is locked) and call `run_on_next_frame`; nothing else of the world or
//     of a component is safe there. They must not wait for the main thread: the frame that
//     dispatched them waits for them to return, which keeps headless runs the same run every time.
//   - everything else — load completions, every event handler of a banner or full-screen advert,
//     the reward callback — runs on the MAIN thread, through the next-frame queue, at the start of
//     a frame (before components start and update).
//   - every operation below is called from the main thread, except `run_on_next_frame`, which any
//     thread may call.
//
// Handles are shared: the game keeps the shared_ptr it was given (a field that is "none" is an
// empty pointer). `destroy()` removes the advert from the screen and from the network; the handle
// stays readable and answers `can_show() == false`. An advert whose last handle is dropped gets no
// more events. Handlers are plain fields: set them right after the create or in the load callback.
//
// Loads answer after the network's latency (setting `ads.primary.latency`, seconds of real time, so
// a paused game still gets its adverts), with a fill or an error. An empty unit identifier (the
// "other" platform) is refused with `invalid_request`, a load before initialisation has completed
// with `not_initialized`; no connection gives `network_error`. Rewarded adverts count down
// (`ads.primary.countdown`, 5 s by default, at most 30) before their close control pays.

#include "platform/ads/ad_types.h"
#include "platform/device/device.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

// How child-directed treatment is tagged on requests; the game asks for the explicit unspecified.
enum class ChildDirectedTreatment { unspecified, child_directed, not_child_directed };

struct RequestConfiguration {
    ChildDirectedTreatment child_directed_treatment = ChildDirectedTreatment::unspecified;
    std::vector<std::string> test_device_ids;
};

// Handed to the initialisation callback; the game does not inspect it.
struct InitializationStatus {
    bool ready = false;
    std::string description;
};

class BannerView {
public:
    virtual ~BannerView() = default;

    virtual void load(const AdRequest& request) = 0;
    // A banner is on screen while shown and loaded; hide keeps it loaded.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;

    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;
    virtual const std::string& unit_id() const = 0;
    virtual bool loaded() const = 0;
    virtual bool visible() const = 0;  // shown, loaded and not destroyed

    // Main thread, through the next-frame queue.
    std::function<void()> on_loaded;
    std::function<void(const AdError&)> on_failed_to_load;
    std::function<void()> on_impression;
    std::function<void()> on_clicked;
    std::function<void()> on_full_screen_opened;
    std::function<void()> on_full_screen_closed;
    std::function<void(const AdValue&)> on_paid;
};

// What the four full-screen formats have in common.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;

    // False once shown (a full-screen advert plays once), destroyed, or while another full-screen
    // advert is on screen.
    virtual bool can_show() const = 0;
    virtual void destroy() = 0;
    virtual AdFormat format() const = 0;
    virtual const std::string& unit_id() const = 0;
    // Whether the request that filled it allowed a personalised advert (consent obtained and given).
    virtual bool personalised() const = 0;

    // Main thread, through the next-frame queue.
    std::function<void()> on_full_screen_opened;
    std::function<void()> on_full_screen_closed;
    std::function<void()> on_impression;
    std::function<void()> on_clicked;
    std::function<void(const AdError&)> on_failed_to_show;
    std::function<void(const AdValue&)> on_paid;
};

using RewardCallback = std::function<void(const Reward&)>;

class InterstitialAd : public FullScreenAd {
public:
    virtual void show() = 0;
};

// Pays through `on_reward` when the player sits the countdown out and presses close; an advert
// closed early pays nothing. Showing one already shown again reports `on_failed_to_show`.
class RewardedAd : public FullScreenAd {
public:
    virtual void show(RewardCallback on_reward) = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    virtual void show(RewardCallback on_reward) = 0;
};

class AppOpenAd : public FullScreenAd {
public:
    virtual void show() = 0;
};

// A load answers with an advert, or with none and an error.
template <typename Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class PrimaryAdNetwork {
public:
    virtual ~PrimaryAdNetwork() = default;

    // Takes effect on iPhone only; kept so the game can say what it wants there.
    virtual void set_ios_app_pause_on_background(bool pause) = 0;
    virtual void set_request_configuration(const RequestConfiguration& configuration) = 0;
    // `on_complete` runs once, on the worker thread, after the network's latency. A second call
    // answers at once (on the worker thread too) with the same status.
    virtual void initialize(std::function<void(const InitializationStatus&)> on_complete) = 0;
    virtual bool initialized() const = 0;

    // Handlers run on the worker thread whenever the app leaves or returns to the foreground.
    // The id removes the handler again (a component being destroyed must).
    virtual int subscribe_app_state(std::function<void(AppState)> handler) = 0;
    virtual void unsubscribe_app_state(int subscription) = 0;

    // Any thread. Runs `work` on the main thread at the start of the next frame, in posting order.
    virtual void run_on_next_frame(std::function<void()> work) = 0;

    virtual std::shared_ptr<BannerView> create_banner(std::string_view unit_id, AdSize size,
                                                      AdPosition position) = 0;
    virtual void load_interstitial(std::string_view unit_id, const AdRequest& request,
                                   AdLoadCallback<InterstitialAd> on_loaded) = 0;
    virtual void load_rewarded(std::string_view unit_id, const AdRequest& request,
                               AdLoadCallback<RewardedAd> on_loaded) = 0;
    virtual void load_rewarded_interstitial(std::string_view unit_id, const AdRequest& request,
                                            AdLoadCallback<RewardedInterstitialAd> on_loaded) = 0;
    virtual void load_app_open(std::string_view unit_id, ScreenOrientation orientation,
                               const AdRequest& request, AdLoadCallback<AppOpenAd> on_loaded) = 0;

    // The network's ad inspector; `on_closed` (main thread) has an error when it cannot open.
    virtual void open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed) = 0;

    // The network's published sample unit identifier of a format for test mode, in the platform's
    // column; empty on a platform that is neither Android nor iPhone.
    virtual std::string sample_unit_id(AdFormat format, RuntimePlatform platform) const = 0;
    // The targeting keyword the game puts on its requests (a setting).
    virtual std::string targeting_keyword() const = 0;
};

}  // namespace ho
