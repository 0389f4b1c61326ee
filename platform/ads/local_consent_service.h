#pragma once
// The consent service as a local test service (see consent_service.h for what the game may rely
// on). Settings under "consent":
//
//   geography   "eea" (the default: consent is required until the player answers) or "other"
//   device_id   this device's hashed identifier, which the request's debug settings may name
//   latency     seconds before an update or a form load answers (default 0.25)

#include "platform/ads/consent_service.h"
#include "platform/ads/consent_store.h"
#include "platform/ads/local_context.h"

#include <memory>

namespace ho {

class LocalConsentService : public ConsentService {
public:
    explicit LocalConsentService(LocalAdContext context);
    ~LocalConsentService() override;

    // Reads the stored answer from `store` and keeps it there from now on.
    void use_store(ConsentStore store);

    void request_consent_info_update(const ConsentRequestParameters& parameters,
                                     std::function<void(std::optional<FormError>)> on_updated) override;
    bool is_consent_form_available() const override;
    void load_form(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> on_loaded) override;
    ConsentStatus status() const override;
    ConsentChoice choice() const override;
    bool personalised_ads_allowed() const override;
    void reset() override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace ho
