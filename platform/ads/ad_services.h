#pragma once
// How the game reaches the advert networks and the consent service: services of the world, like
// the preference store. The local test networks behind them are made on first use and read their
// behaviour from the world's settings (`ads.primary`, `ads.secondary`, `consent`) whenever they act,
// so a settings file loaded after start-up still counts.
//
//   ho::primary_ads(world).initialize(...);
//   ho::secondary_ads(world).load("Rewarded_Android", this);
//   ho::consent(world).request_consent_info_update(parameters, ...);
//
// The next-frame queue is drained at the start of every frame (the frame loop's first step), on the
// main thread. What is on screen (a full-screen advert, the banners, the consent form) can be read
// here for the dump and tests.

#include "platform/ads/ad_types.h"
#include "platform/ads/consent_service.h"
#include "platform/ads/main_thread_queue.h"
#include "platform/ads/primary_ad_network.h"
#include "platform/ads/secondary_ad_network.h"
#include "platform/core/world.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace ho {

// The full-screen advert on screen.
struct ShownAdvert {
    AdFormat format = AdFormat::interstitial;
    AdNetwork network = AdNetwork::primary;
    bool personalised = false;
    bool rewarded = false;
    // Seconds of the countdown still to run before close pays (0 for formats that do not pay).
    float seconds_left = 0.0f;
};

// A banner on screen, in reference pixels of the 1280x720 canvas (origin top left).
struct ShownBanner {
    AdNetwork network = AdNetwork::primary;
    AdSize size;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool personalised = false;
};

class AdServices : public Subsystem {
public:
    explicit AdServices(World& world);
    ~AdServices() override;

    PrimaryAdNetwork& primary() { return *primary_; }
    SecondaryAdNetwork& secondary() { return *secondary_; }
    ConsentService& consent() { return *consent_; }
    MainThreadQueue& main_thread_queue() { return queue_; }

    // Tests may stand their own service in for a local one.
    void use_primary(std::unique_ptr<PrimaryAdNetwork> primary);
    void use_secondary(std::unique_ptr<SecondaryAdNetwork> secondary);
    void use_consent(std::unique_ptr<ConsentService> consent);

    // Where the consent service keeps its answer; without one it keeps it in memory for this run.
    void set_consent_file(std::filesystem::path file);
    // The consent file that belongs beside a preference store file ("prefs.db" → "prefs.consent.json").
    static std::filesystem::path consent_file_beside(const std::filesystem::path& prefs_file);

    // Whether the networks' last request could be personalised (the consent's answer when it was
    // made); nothing before the first request.
    std::optional<bool> last_request_personalised() const { return last_request_personalised_; }

    std::optional<ShownAdvert> showing() const;
    std::vector<ShownBanner> banners() const;
    bool consent_form_showing() const;

    // What a player's press does, for tests that do not go through the UI: the showing advert's
    // close control (pays a rewarded one whose countdown has run out) and the consent form's
    // buttons (`none` presses Options). False when there is nothing to press.
    bool press_advert_close();
    bool press_consent(ConsentChoice choice);

    // Start of a frame: what fell due on the networks' clock, app-state notices, then the
    // next-frame queue. End of a frame: the worker threads are joined.
    void begin_frame() override;
    void end_frame() override;
    void before_quit() override;

private:
    struct Local;
    World* world_;
    MainThreadQueue queue_;
    std::unique_ptr<Local> local_;
    std::unique_ptr<PrimaryAdNetwork> primary_;
    std::unique_ptr<SecondaryAdNetwork> secondary_;
    std::unique_ptr<ConsentService> consent_;
    std::optional<bool> last_request_personalised_;
};

inline AdServices& ad_services(World& world) { return world.service<AdServices>(); }
inline PrimaryAdNetwork& primary_ads(World& world) { return ad_services(world).primary(); }
inline SecondaryAdNetwork& secondary_ads(World& world) { return ad_services(world).secondary(); }
inline ConsentService& consent(World& world) { return ad_services(world).consent(); }

}  // namespace ho
