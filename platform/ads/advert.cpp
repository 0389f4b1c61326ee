#include "platform/ads/advert.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/text.h"

#include <cmath>
#include <string>

namespace ho {

void Advert::close() {
    if (closed_) return;
    closed_ = true;
    // Off the screen at once: the object itself goes at the end of the frame, and a second press in
    // between must find no button.
    object().set_active(false);
    world().destroy(&object());
    if (on_close) on_close(reward_earned());
}

void Advert::click() {
    if (!closed_ && on_click) on_click();
}

void Advert::update() {
    if (closed_ || !pays_reward || seconds_left <= 0.0f) return;
    // The video stops while the app is away, as it does on a phone.
    if (const Device* device = world().find_service<Device>(); device && device->in_background()) return;
    seconds_left = std::max(0.0f, seconds_left - time().unscaled_delta_time());
    refresh_label();
}

void Advert::refresh_label() {
    Text* label = close_label.get();
    if (!label) return;
    if (!pays_reward)
        label->text = "Close";
    else if (seconds_left > 0.0f)
        label->text = "Close - reward in " + std::to_string(static_cast<int>(std::ceil(seconds_left))) + " s";
    else
        label->text = "Close and collect";
}

void register_advert(Registry& registry) {
    registry.add<Advert>("Advert").op("close", &Advert::close).op("click", &Advert::click);
}

}  // namespace ho
