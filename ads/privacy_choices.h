#pragma once
// The consent scene's panel: what the player chose about privacy, and a way to choose again. The
// way back to the menu is the scene's own button.

#include "platform/core/registry.h"
#include "platform/ui/text.h"

namespace game {

class PrivacyChoices : public ho::ComponentOf<PrivacyChoices> {
public:
    // Shows the consent status and choice, refreshed every frame.
    ho::Ref<ho::Text> status_text;

    void start() override;
    void update() override;
    // Forgets the stored answer and asks again with the consent form.
    void ChangeChoice();
};

void register_privacy_choices(ho::Registry& registry);

}  // namespace game
