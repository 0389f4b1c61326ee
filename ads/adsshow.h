#pragma once
// An ad point: each activation of its object asks the ad controller for an interstitial (the
// secondary network first when Secondarypiror is set); deactivation can hide the rectangle banner.

#include "platform/core/registry.h"

namespace game {

class Adsshow : public ho::ComponentOf<Adsshow> {
public:
    bool RecBanner = false;
    bool Secondarypiror = false;

    void on_enable() override;
    void on_disable() override;

private:
    // Asks a frame later; switched off before then, the routine ends and nothing is asked.
    ho::Routine delayenable();
};

void register_adsshow(ho::Registry& registry);

}  // namespace game
