#include "shell/ads_recorder.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace game {

void AdsRecorder::awake() {
    if (wiring::AdsController* existing = wiring::AdsController::Instance.get(); existing && existing != this) {
        world().destroy(&object());
        return;
    }
    wiring::AdsController::Instance.reset(this);
    world().mark_persistent(object());
}

void AdsRecorder::record(const char* operation) {
    calls.emplace_back(operation);
    // A rewarded video asked for and not shown is worth a line: the player pressed for it.
    if (calls.back() == "ShowRewardedAd") ho::log_info("ads: {} recorded; no ad network is wired yet", operation);
}

void register_ads_recorder(ho::Registry& registry) { registry.add<AdsRecorder>("AdsRecorder"); }

}  // namespace game
