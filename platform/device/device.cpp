#include "platform/device/device.h"

#include "platform/core/log.h"
#include "platform/core/settings.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
// In platform/web/browser.js, linked into the page.
extern "C" {
int ho_browser_online();
int ho_browser_vibrate(int milliseconds);
}
#endif

#include <fstream>
#include <sstream>

namespace ho {

// A table that cannot be opened makes both getline calls fail, so the result is not_reachable.
Reachability reachability_from_routes(const std::string& route_table_path) {
    std::ifstream in(route_table_path);
    std::string line;
    std::getline(in, line);  // column headings
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string interface_name, destination, gateway, flags;
        if (!(fields >> interface_name >> destination >> gateway >> flags)) continue;
        if (interface_name == "lo") continue;
        // A default route through a gateway is how the device reaches beyond its own network.
        if (destination == "00000000") return Reachability::local_network;
    }
    return Reachability::not_reachable;
}

Reachability Device::internet_reachability() const {
    if (forced_) return *forced_;
#ifdef __EMSCRIPTEN__
    // A page sees no route table; the browser says whether it is online.
    return ho_browser_online() ? Reachability::local_network : Reachability::not_reachable;
#endif
    return reachability_from_routes();
}

// The flag is stored before the World is told, so a component that reads in_background() while
// being notified sees the new value.
void Device::set_in_background(bool background) {
    if (background == in_background_) return;
    in_background_ = background;
    world_->notify_application_pause(background);
}

namespace {

// The first haptic device that can rumble, opened on first use; null when there is none.
SDL_Haptic* open_rumble() {
    // The static initialiser runs once, so a null result is remembered too and a device plugged in
    // later is not noticed.
    static SDL_Haptic* haptic = [] () -> SDL_Haptic* {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) return h;
            if (h) SDL_HapticClose(h);
        }
        return nullptr;
    }();
    return haptic;
}

}  // namespace

void Device::vibrate() {
    ++vibrations_;
#ifdef __EMSCRIPTEN__
    // A phone's browser vibrates through the page; a desktop's has no motor and says so by refusing.
    if (ho_browser_vibrate(250)) return;
#endif
    if (SDL_Haptic* haptic = open_rumble()) {
        SDL_HapticRumblePlay(haptic, 0.75f, 250);
        return;
    }
    log_info("vibrate (this device has no vibration motor)");
}

const char* to_string(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::android: return "android";
        case RuntimePlatform::iphone: return "iphone";
        case RuntimePlatform::linux_player: return "other";
    }
    return "other";
}

RuntimePlatform Device::platform() const {
    const Settings* settings = world_->find_service<Settings>();
    std::string chosen = settings ? settings->get_text("ads.platform", "android") : "android";
    if (chosen == "android") return RuntimePlatform::android;
    if (chosen == "iphone") return RuntimePlatform::iphone;
    if (chosen == "other") return RuntimePlatform::linux_player;
    // Only a change of bad value logs again: "web", "web", "tv" gives two lines.
    if (chosen != reported_platform_setting_) {
        reported_platform_setting_ = chosen;
        log_error("setting ads.platform '{}' is none of android, iphone, other; reading it as android", chosen);
    }
    return RuntimePlatform::android;
}

void Device::quit() { world_->request_quit(); }

}  // namespace ho
