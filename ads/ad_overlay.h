#pragma once
// The root of one of the controller's notices (loading, no internet, no video, reward given,
// rewarded interstitial). Its own dismiss button removes it; the controller never does.

#include "platform/core/registry.h"

namespace game {

class AdOverlay : public ho::ComponentOf<AdOverlay> {
public:
    void Dismiss();
};

void register_ad_overlay(ho::Registry& registry);

}  // namespace game
