/*
 * Holds the consent service and the two advert networks, and drives the local machinery they
 * share: a clock, worker threads, a main-thread queue and the advert screen. The constructor
 * installs local versions, which the use_ methods can replace while that machinery stays. Each
 * frame, begin_frame() runs the work that is due and end_frame() waits for the workers.
 */
#include "platform/ads/ad_services.h"

#include "platform/ads/ad_clock.h"
#include "platform/ads/ads_components.h"
#include "platform/ads/advert_screen.h"
#include "platform/ads/local_consent_service.h"
#include "platform/ads/local_primary_network.h"
#include "platform/ads/local_secondary_network.h"
#include "platform/ads/worker_dispatch.h"
#include "platform/core/registry.h"

namespace ho {

struct AdServices::Local {
    explicit Local(World& world, MainThreadQueue& queue) : workers(queue), screen(world) {}
    AdClock clock;
    WorkerDispatch workers;
    AdvertScreen screen;
    LocalConsentService* consent = nullptr;  // while the local one serves
};

AdServices::AdServices(World& world) : world_(&world) {
    // The adverts' UI binds its buttons to these classes by name.
    if (!Registry::global().find("Advert") || !Registry::global().find("ConsentForm"))
        register_ads_components(Registry::global());
    local_ = std::make_unique<Local>(world, queue_);
    // The networks ask at every request, on the main thread.
    LocalAdContext context{world, queue_, local_->clock, local_->workers, local_->screen, [this] {
                               // Reads consent_ at each request, so a service installed later is
                               // the one obeyed. With none in place the answer is no.
                               const bool allowed = consent_ && consent_->personalised_ads_allowed();
                               last_request_personalised_ = allowed;
                               return allowed;
                           }};
    auto consent = std::make_unique<LocalConsentService>(context);
    // Taken before the move below hands ownership to consent_.
    local_->consent = consent.get();
    consent_ = std::move(consent);
    primary_ = std::make_unique<LocalPrimaryNetwork>(context);
    secondary_ = std::make_unique<LocalSecondaryNetwork>(context);
}

AdServices::~AdServices() {
    // Workers may still be running the game's handlers; they finish before anything goes.
    local_->workers.join_all();
    // Cleared after the join, so that anything the workers queued while finishing is dropped as
    // well.
    queue_.clear();
}

void AdServices::use_primary(std::unique_ptr<PrimaryAdNetwork> primary) {
    // Null is ignored, which keeps the present network in place.
    if (primary) primary_ = std::move(primary);
}

void AdServices::use_secondary(std::unique_ptr<SecondaryAdNetwork> secondary) {
    if (secondary) secondary_ = std::move(secondary);
}

void AdServices::use_consent(std::unique_ptr<ConsentService> consent) {
    if (!consent) return;
    // Cleared first, because the assignment below destroys the local service this points to.
    // set_consent_file() then does nothing.
    local_->consent = nullptr;
    consent_ = std::move(consent);
}

void AdServices::set_consent_file(std::filesystem::path file) {
    if (local_->consent) local_->consent->use_store(ConsentStore(std::move(file)));
}

std::filesystem::path AdServices::consent_file_beside(const std::filesystem::path& prefs_file) {
    std::filesystem::path file = prefs_file;
    // Swaps the last extension: "prefs.db" becomes "prefs.consent.json".
    file.replace_extension(".consent.json");
    return file;
}

std::optional<ShownAdvert> AdServices::showing() const { return local_->screen.showing(); }
std::vector<ShownBanner> AdServices::banners() const { return local_->screen.banners(); }
bool AdServices::consent_form_showing() const { return local_->screen.consent_showing(); }
bool AdServices::press_advert_close() { return local_->screen.press_close(); }
bool AdServices::press_consent(ConsentChoice choice) { return local_->screen.press_consent(choice); }

void AdServices::begin_frame() {
    // The clock goes first, so whatever its work puts on the queue is drained in the same frame.
    local_->clock.advance(world_->time().unscaled_delta_time());
    queue_.drain();
}

void AdServices::end_frame() { local_->workers.join_all(); }

void AdServices::before_quit() { local_->workers.join_all(); }

}  // namespace ho
