#pragma once
// Asks the consent service whether the player must give privacy consent and, while consent is
// required, shows the consent form again and again until it no longer is. It runs once per load
// of the scene it sits on; the ad controller starts the networks without waiting for it.

#include "platform/ads/consent_service.h"
#include "platform/core/registry.h"

#include <memory>
#include <optional>

namespace game {

class GDPRScript : public ho::ComponentOf<GDPRScript> {
public:
    std::shared_ptr<ho::ConsentForm> _consentForm;

    void start() override;
    void OnConsentInfoUpdated(std::optional<ho::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ho::ConsentForm> form, std::optional<ho::FormError> error);
    void OnShowForm(std::optional<ho::FormError> error);
};

void register_gdpr_script(ho::Registry& registry);

}  // namespace game
