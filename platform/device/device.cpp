#include "platform/device/device.h"

#include "platform/core/log.h"

#include <fstream>
#include <sstream>

namespace ho {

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
    return reachability_from_routes();
}

void Device::set_in_background(bool background) {
    if (background == in_background_) return;
    in_background_ = background;
    world_->notify_application_pause(background);
}

void Device::vibrate() {
    ++vibrations_;
    log_info("vibrate (this device has no vibration motor)");
}

void Device::quit() { world_->request_quit(); }

}  // namespace ho
