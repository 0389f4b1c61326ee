/*
 * Plays the consent service locally: an update decides whether consent is needed, load_form hands
 * out a form, and the player's answer is stored. The state lives in a shared Core that delayed
 * work holds only weakly, so work that comes due after the service is gone does nothing. Results
 * wait for the clock's latency and are then posted to the main-thread queue. An update has to
 * arrive before a form can be loaded, and both use_store and reset call for a new one.
 */
#include "platform/ads/local_consent_service.h"

#include "platform/ads/ad_clock.h"
#include "platform/ads/advert_screen.h"
#include "platform/ads/main_thread_queue.h"
#include "platform/ads/network_behaviour.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <algorithm>

namespace ho {

struct LocalConsentService::Core {
    // `context` is declared before `behaviour` and so is initialised first; `behaviour` reads the
    // world from it, as `c` has been moved from.
    Core(LocalAdContext c) : context(std::move(c)), behaviour(context.world, "consent") {}

    LocalAdContext context;
    NetworkBehaviour behaviour;
    ConsentStore store;
    StoredConsent stored;
    ConsentStatus status = ConsentStatus::unknown;
    bool updated = false;
    bool form_available = false;
    std::string reported_geography;

    // Where the player is, as the service decides it for this update.
    bool in_consent_geography(const ConsentRequestParameters& parameters) {
        // The debug geography wins only for a device with a non-empty id in the test list;
        // otherwise the setting decides.
        const auto& debug = parameters.debug_settings;
        const std::string device = behaviour.text("device_id", "");
        const auto& ids = debug.test_device_hashed_ids;
        if (debug.debug_geography != DebugGeography::disabled && !device.empty() &&
            std::find(ids.begin(), ids.end(), device) != ids.end())
            return debug.debug_geography == DebugGeography::eea;
        const std::string geography = behaviour.text("geography", "eea");
        if (geography == "other") return false;
        // An unknown value such as "mars" is logged on the first update that meets it and not on
        // repeats, but it counts as eea each time.
        if (geography != "eea" && geography != reported_geography) {
            reported_geography = geography;
            log_error("setting consent.geography '{}' is neither eea nor other; reading it as eea", geography);
        }
        return true;
    }

    void answer(ConsentChoice choice) {
        // Memory is updated before the file, so the answer holds for this run even if the write
        // fails.
        stored = {ConsentStatus::obtained, choice};
        status = ConsentStatus::obtained;
        store.write(stored);
    }
};

namespace {

using Core = LocalConsentService::Core;

class LocalConsentForm final : public ConsentForm, public std::enable_shared_from_this<LocalConsentForm> {
public:
    explicit LocalConsentForm(std::weak_ptr<Core> core) : core_(std::move(core)) {}

    void show(std::function<void(std::optional<FormError>)> on_dismissed) override {
        auto core = core_.lock();
        // The queue is reached through the core, so a form that outlives its service returns
        // without calling `on_dismissed`.
        if (!core) return;
        MainThreadQueue& queue = core->context.queue;
        // Holds the queue by reference and not the core, so the queue has to outlive the open
        // dialog. Posting also means that `on_dismissed` does not run inside show().
        auto answer_later = [&queue, on_dismissed](std::optional<FormError> error) {
            if (on_dismissed) queue.post([on_dismissed, error] { on_dismissed(error); });
        };
        if (used_) return answer_later(FormError{4, "this form has already been shown; load a new one"});
        if (core->context.screen.consent_showing()) return answer_later(FormError{5, "a consent form is already showing"});
        std::weak_ptr<Core> weak = core_;
        const bool shown = core->context.screen.present_consent([weak, answer_later](ConsentChoice choice) {
            // The answer is recorded before the callback is posted, so the callback finds the new
            // status. If the service has gone, nothing is recorded but the callback is still
            // posted.
            if (auto c = weak.lock()) c->answer(choice);
            answer_later(std::nullopt);
        });
        if (!shown) return answer_later(FormError{6, "there is no screen to show the form on"});
        // Set only once the dialog is up, so after error 5 or 6 the same form can be shown again.
        used_ = true;
    }

private:
    std::weak_ptr<Core> core_;
    bool used_ = false;
};

}  // namespace

LocalConsentService::LocalConsentService(LocalAdContext context) : core_(std::make_shared<Core>(std::move(context))) {
    // Starts with a store that has no file, so answers stay in memory until use_store is given one
    // with a path.
    use_store(ConsentStore());
}

LocalConsentService::~LocalConsentService() = default;

void LocalConsentService::use_store(ConsentStore store) {
    core_->store = std::move(store);
    // Only an obtained status is carried over. A stored `required` or `not_required` becomes
    // unknown, because it depends on where the player is now.
    core_->stored = core_->store.read();
    // Until an update says where the player is, the service answers with what it kept.
    core_->status = core_->stored.status == ConsentStatus::obtained ? ConsentStatus::obtained : ConsentStatus::unknown;
    core_->updated = false;
}

void LocalConsentService::request_consent_info_update(const ConsentRequestParameters& parameters,
                                                      std::function<void(std::optional<FormError>)> on_updated) {
    Core& core = *core_;
    // Connection and geography are taken at the time of the call, while the stored answer is read
    // when the result arrives, so an answer or a reset in between counts.
    const bool online = core.behaviour.online();
    const bool consent_geography = core.in_consent_geography(parameters);
    std::weak_ptr<Core> weak = core_;
    core.context.clock.after(core.behaviour.latency(), [weak, online, consent_geography, on_updated] {
        auto c = weak.lock();
        if (!c) return;
        std::optional<FormError> error;
        if (!online) {
            // A failed update leaves the status and the form's availability as they were, so a
            // kept answer still applies.
            error = FormError{1, "the consent service cannot be reached: no internet connection"};
        } else {
            c->updated = true;
            c->form_available = consent_geography;
            if (!consent_geography)
                c->status = ConsentStatus::not_required;
            else
                c->status = c->stored.status == ConsentStatus::obtained ? ConsentStatus::obtained : ConsentStatus::required;
        }
        if (on_updated) c->context.queue.post([on_updated, error] { on_updated(error); });
    });
}

// `form_available` can be left over from before a reset or a new store, so it counts only together
// with `updated`.
bool LocalConsentService::is_consent_form_available() const { return core_->updated && core_->form_available; }

void LocalConsentService::load_form(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> on_loaded) {
    Core& core = *core_;
    std::weak_ptr<Core> weak = core_;
    core.context.clock.after(core.behaviour.latency(), [weak, on_loaded] {
        auto c = weak.lock();
        if (!c || !on_loaded) return;
        std::shared_ptr<ConsentForm> form;
        std::optional<FormError> error;
        // Checked after the latency, so an update that lands while the form is loading is enough.
        // The callback gets either a form or an error, never both.
        if (!c->updated)
            error = FormError{2, "update the consent information before loading the form"};
        else if (!c->form_available)
            error = FormError{3, "no consent form applies where the player is"};
        else
            form = std::make_shared<LocalConsentForm>(weak);
        c->context.queue.post([on_loaded, form, error] { on_loaded(form, error); });
    });
}

ConsentStatus LocalConsentService::status() const { return core_->status; }
ConsentChoice LocalConsentService::choice() const { return core_->stored.choice; }

bool LocalConsentService::personalised_ads_allowed() const {
    // Where consent is not required the stored choice is not consulted, so even an earlier
    // rejection gives true here. With status unknown or required the result is false.
    if (core_->status == ConsentStatus::not_required) return true;
    return core_->status == ConsentStatus::obtained && core_->stored.choice == ConsentChoice::accepted;
}

void LocalConsentService::reset() {
    // The cleared answer is also written out, as status unknown and choice none, so the old one
    // does not return on the next read.
    core_->stored = {};
    core_->status = ConsentStatus::unknown;
    core_->updated = false;
    core_->store.write(core_->stored);
}

}  // namespace ho
