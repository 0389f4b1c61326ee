/*
 * Runs consent as a chain of callbacks: information update, form load, form shown, then back to
 * the load. An error at any step is logged and ends the chain; it also ends when no form is
 * available or when a loaded form finds that consent is not required. Each callback holds a Ref to
 * the component, so an answer that arrives after the component has gone is dropped.
 */
#include "ads/gdpr_script.h"

#include "platform/ads/ad_services.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace game {
namespace {

// The hashed identifier of the device the debug geography is meant for.
constexpr const char* default_test_device = "5B084500BF02363EAF8DC6A7D8236579";

void log_consent_error(const char* step, const ho::FormError& error) {
    ho::log_error("GDPRScript: {}: error {}: {}", step, error.code, error.message);
}

}  // namespace

void GDPRScript::start() {
    ho::ConsentDebugSettings debug;
    debug.debug_geography = ho::DebugGeography::eea;
    debug.test_device_hashed_ids = {
        world().service<ho::Settings>().get_text("consent.test_device_hashed_id", default_test_device)};
    ho::ConsentRequestParameters parameters;
    parameters.tag_for_under_age_of_consent = false;
    parameters.debug_settings = debug;
    // The answer may come after the scene is unloaded; a captured raw pointer would then dangle,
    // whereas the Ref yields null.
    ho::Ref<GDPRScript> self(this);
    ho::consent(world()).request_consent_info_update(parameters, [self](std::optional<ho::FormError> error) {
        if (GDPRScript* script = self.get()) script->OnConsentInfoUpdated(std::move(error));
    });
}

void GDPRScript::OnConsentInfoUpdated(std::optional<ho::FormError> error) {
    if (error) {
        log_consent_error("consent information update", *error);
        return;
    }
    // Availability is tested only here; the later rounds from OnShowForm and the registered
    // operation go straight to the load.
    if (ho::consent(world()).is_consent_form_available()) LoadConsentForm();
}

void GDPRScript::LoadConsentForm() {
    ho::Ref<GDPRScript> self(this);
    ho::consent(world()).load_form(
        [self](std::shared_ptr<ho::ConsentForm> form, std::optional<ho::FormError> error) {
            if (GDPRScript* script = self.get()) script->OnLoadConsentForm(std::move(form), std::move(error));
        });
}

void GDPRScript::OnLoadConsentForm(std::shared_ptr<ho::ConsentForm> form, std::optional<ho::FormError> error) {
    if (error) {
        log_consent_error("consent form load", *error);
        return;
    }
    // The member keeps the form alive once this callback's parameter is gone, and replaces the
    // form of the previous round.
    _consentForm = std::move(form);
    // This is where the loop stops. After an answer, OnShowForm loads another form; if the status
    // is now obtained, that form is kept but not shown. While the status is still required, it is
    // shown again.
    if (ho::consent(world()).status() != ho::ConsentStatus::required || !_consentForm) return;
    ho::Ref<GDPRScript> self(this);
    _consentForm->show([self](std::optional<ho::FormError> error) {
        if (GDPRScript* script = self.get()) script->OnShowForm(std::move(error));
    });
}

// A form dismissed without error is loaded again, and shown again while consent stays required.
void GDPRScript::OnShowForm(std::optional<ho::FormError> error) {
    if (error) {
        log_consent_error("consent form", *error);
        return;
    }
    LoadConsentForm();
}

void register_gdpr_script(ho::Registry& registry) {
    registry.add<GDPRScript>("GDPRScript").op("LoadConsentForm", &GDPRScript::LoadConsentForm);
}

}  // namespace game
