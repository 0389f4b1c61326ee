#pragma once
// The secondary advert network, as the game's secondary adapters talk to it: initialise with a game
// identifier, load and show placements with listeners, and one banner. Reach it with
// `ho::secondary_ads(world)` (platform/ads/ad_services.h).
//
// Threads: every listener call and banner option callback runs on the MAIN thread, through the
// next-frame queue, at the start of a frame. Operations are called from the main thread.
//
// Listeners are the game's components (derive from the listener classes below). The network only
// keeps a weak hold on them: a listener destroyed before its answer arrives is simply not called.
//
// Placements: any non-empty name the network is configured with serves (setting
// `ads.secondary.placements`; by default the game's "Banner_Android", "Interstitial_Android",
// "Interstitial_iOS", "Rewarded_Android" and "Rewarded_iOS"). An unknown or empty placement fails
// to load with `invalid_request`; showing one that has not loaded reports `not_ready` to the show
// listener. A loaded placement plays once; load it again for the next show.

#include "platform/ads/ad_types.h"
#include "platform/core/ref.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ho {

// How a shown advert ended. Skipped: closed before the countdown ran out.
enum class ShowCompletionState { completed, skipped, unknown };
const char* to_string(ShowCompletionState state);

// Error names as the listener log lines print them.
enum class SecondaryInitError { internal_error, invalid_argument, ad_blocker_detected };
enum class SecondaryLoadError { unknown, initialize_failed, internal_error, invalid_argument, no_fill, timeout };
enum class SecondaryShowError { not_initialized, not_ready, video_player_error, invalid_argument, no_connection, already_showing, internal_error };
const char* to_string(SecondaryInitError error);
const char* to_string(SecondaryLoadError error);
const char* to_string(SecondaryShowError error);

// Each listener base carries its own lifetime token, so the network can tell a listener that has
// been destroyed (a component deriving from several bases keeps one token each; no ambiguity with
// the component's own).
class ListenerLife {
public:
    std::weak_ptr<char> listener_token() const { return life_.lifetime_token(); }

private:
    Lifetime life_;
};

class SecondaryInitListener : public ListenerLife {
public:
    virtual ~SecondaryInitListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(SecondaryInitError error, const std::string& message) = 0;
};

class SecondaryLoadListener : public ListenerLife {
public:
    virtual ~SecondaryLoadListener() = default;
    virtual void OnAdsAdLoaded(const std::string& placement) = 0;
    virtual void OnAdsFailedToLoad(const std::string& placement, SecondaryLoadError error,
                                   const std::string& message) = 0;
};

class SecondaryShowListener : public ListenerLife {
public:
    virtual ~SecondaryShowListener() = default;
    virtual void OnAdsShowFailure(const std::string& placement, SecondaryShowError error,
                                  const std::string& message) = 0;
    virtual void OnAdsShowStart(const std::string& placement) = 0;
    virtual void OnAdsShowClick(const std::string& placement) = 0;
    virtual void OnAdsShowComplete(const std::string& placement, ShowCompletionState state) = 0;
};

enum class SecondaryBannerPosition { top_left, top_center, top_right, bottom_left, bottom_center, bottom_right, center };

struct BannerLoadOptions {
    std::function<void()> on_loaded;
    std::function<void(const std::string& message)> on_error;
};

struct BannerShowOptions {
    std::function<void()> on_click;
    std::function<void()> on_shown;
    std::function<void()> on_hidden;
};

class SecondaryAdNetwork {
public:
    virtual ~SecondaryAdNetwork() = default;

    virtual bool is_initialized() const = 0;
    // False where the network has no service; initialise then does nothing.
    virtual bool is_supported() const = 0;
    // Answers `listener` after the network's latency. An empty game identifier fails with
    // `invalid_argument`. Test mode serves test creatives and pays nothing real.
    virtual void initialize(std::string_view game_id, bool test_mode, SecondaryInitListener* listener) = 0;
    virtual bool test_mode() const = 0;

    virtual void load(std::string_view placement, SecondaryLoadListener* listener) = 0;
    // An interstitial placement can be closed at once; a rewarded one counts down before its close
    // completes the show (closed early: skipped).
    virtual void show(std::string_view placement, SecondaryShowListener* listener) = 0;

    virtual void set_banner_position(SecondaryBannerPosition position) = 0;
    virtual void load_banner(std::string_view placement, BannerLoadOptions options) = 0;
    virtual void show_banner(std::string_view placement, BannerShowOptions options) = 0;
    // Hides without destroying; a later show needs no new load.
    virtual void hide_banner() = 0;

    // The network's fixed game identifier for test mode (a setting, `ads.secondary.test_game_id`).
    virtual std::string test_game_id() const = 0;
};

}  // namespace ho
