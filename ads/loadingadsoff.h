#pragma once
// Carried by the loading overlay: removes its object the controller's delay_in_ADs seconds of game
// time after each activation, the frame in which the advert is asked to show.

#include "platform/core/registry.h"

namespace game {

class Loadingadsoff : public ho::ComponentOf<Loadingadsoff> {
public:
    void on_enable() override;

private:
    ho::Routine adsoff();
};

void register_loadingadsoff(ho::Registry& registry);

}  // namespace game
