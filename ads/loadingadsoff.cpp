/*
 * Each activation reads the delay from the controller once, waits it out and destroys the object;
 * without a controller the routine ends and the object stays.
 */
#include "ads/loadingadsoff.h"

#include "shell/wiring.h"

namespace game {

void Loadingadsoff::on_enable() { start_routine(adsoff()); }

ho::Routine Loadingadsoff::adsoff() {
    const auto* controller = require_one<wiring::AdsController>(world(), "Loadingadsoff");
    if (!controller) co_return;
    co_await ho::wait_seconds(controller->delay_in_ADs);
    world().destroy(&object());
}

void register_loadingadsoff(ho::Registry& registry) { registry.add<Loadingadsoff>("Loadingadsoff"); }

}  // namespace game
