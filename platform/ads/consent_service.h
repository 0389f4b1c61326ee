#pragma once
// The consent service, as the game's consent script talks to it: update the consent information,
// ask whether a form is available, load the form, show it, read the status. Reach it with
// `ho::consent(world)` (platform/ads/ad_services.h).
//
// Threads: every callback runs on the MAIN thread, through the next-frame queue, at the start of a
// frame. Operations are called from the main thread.
//
// Where consent is required comes from the setting `consent.geography`: "eea" (the default) or
// "other", where it is not required. The debug geography of the request parameters applies only
// when the device's own hashed identifier (setting `consent.device_id`) is in their test-device
// list, as a real service treats test devices.
//
// The form is a real dialog, modal over the running game, whose buttons are bound to
// `ConsentForm.accept`, `ConsentForm.reject` and `ConsentForm.options`. Either choice makes the
// status obtained and dismisses the form; only accept allows personalised adverts. The status
// and the choice persist across runs in the service's own small file beside the preference store.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ho {

// Values as the service reports them.
enum class ConsentStatus { unknown = 0, not_required = 1, required = 2, obtained = 3 };
const char* to_string(ConsentStatus status);

// What the player chose in the form; personalised adverts need `accepted`.
enum class ConsentChoice { none, accepted, rejected };
const char* to_string(ConsentChoice choice);

enum class DebugGeography { disabled, eea, not_eea };

struct ConsentDebugSettings {
    DebugGeography debug_geography = DebugGeography::disabled;
    std::vector<std::string> test_device_hashed_ids;
};

struct ConsentRequestParameters {
    bool tag_for_under_age_of_consent = false;
    ConsentDebugSettings debug_settings;
};

struct FormError {
    int code = 0;
    std::string message;
};

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Puts the dialog up; `on_dismissed` (main thread) runs once the player has chosen, with an
    // error instead when the form cannot be shown (already showing, already used, no longer
    // required). A form shows once; load a new one for the next time.
    virtual void show(std::function<void(std::optional<FormError>)> on_dismissed) = 0;
};

class ConsentService {
public:
    virtual ~ConsentService() = default;

    // Reads the geography and the stored status; `on_updated` gets an error when the service is
    // unreachable (no internet and nothing stored).
    virtual void request_consent_info_update(const ConsentRequestParameters& parameters,
                                             std::function<void(std::optional<FormError>)> on_updated) = 0;
    // Known only after an update: true where a form applies (the consent geography).
    virtual bool is_consent_form_available() const = 0;
    virtual void load_form(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> on_loaded) = 0;
    virtual ConsentStatus status() const = 0;
    virtual ConsentChoice choice() const = 0;
    // Whether adverts may be personalised: consent obtained and the player accepted.
    virtual bool personalised_ads_allowed() const = 0;
    // Forgets the stored answer (the privacy scene's "change my choice").
    virtual void reset() = 0;
};

}  // namespace ho
