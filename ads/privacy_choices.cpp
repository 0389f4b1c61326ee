#include "ads/privacy_choices.h"

#include "ads/gdpr_script.h"
#include "platform/ads/ad_services.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace game {
namespace {

std::string describe(const ho::ConsentService& consent) {
    switch (consent.status()) {
        case ho::ConsentStatus::not_required: return "Consent is not needed where you are.";
        case ho::ConsentStatus::required: return "You have not chosen yet.";
        case ho::ConsentStatus::unknown: return "Your choice is not known yet.";
        // Only an obtained consent goes on to the choice below. With no default case, a status
        // added later would also land there unless it gets its own sentence.
        case ho::ConsentStatus::obtained: break;
    }
    return consent.personalised_ads_allowed() ? "You allowed adverts chosen for you."
                                              : "You chose adverts that are not personalised.";
}

}  // namespace

// Nothing here is steered: the keys and a controller choose and press the panel's buttons.
void PrivacyChoices::start() { world().service<ho::Input>().set_play_enabled(false); }

void PrivacyChoices::update() {
    if (ho::Text* text = status_text.get()) text->text = describe(ho::consent(world()));
}

// A fresh consent script runs the whole flow again, form and all, from its first frame.
void PrivacyChoices::ChangeChoice() {
    // Must come before the new script: with the old answer still stored, the status would not be
    // required and the form would not be shown.
    ho::consent(world()).reset();
    world().create_object("Consent Again")->add_component<GDPRScript>();
}

void register_privacy_choices(ho::Registry& registry) {
    registry.add<PrivacyChoices>("PrivacyChoices")
        .field("status_text", &PrivacyChoices::status_text)
        .op("ChangeChoice", &PrivacyChoices::ChangeChoice);
}

}  // namespace game
