#pragma once
// The device the game runs on: internet reachability, the app's foreground state, vibration, the
// run-time platform and quit. Reachability comes from the system's routes unless a setting or the
// headless script forces it.

#include "platform/core/world.h"

#include <optional>
#include <string>

namespace ho {

enum class Reachability { not_reachable, carrier_data, local_network };

enum class RuntimePlatform { linux_player, android, iphone };

class Device : public Subsystem {
public:
    explicit Device(World& world) : world_(&world) {}

    Reachability internet_reachability() const;
    // Forces the answer (the "offline"/"online" script lines, the settings file); nothing restores
    // the system's own answer.
    void force_reachability(std::optional<Reachability> forced) { forced_ = forced; }
    bool reachability_forced() const { return forced_.has_value(); }

    bool in_background() const { return in_background_; }
    // The app leaves (true) or returns to (false) the foreground; components hear of it on the
    // main thread, at once.
    void set_in_background(bool background);

    // One short vibration; devices without a motor log it instead.
    void vibrate();
    int vibrations() const { return vibrations_; }

    RuntimePlatform platform() const { return RuntimePlatform::linux_player; }
    void quit();

private:
    World* world_;
    std::optional<Reachability> forced_;
    bool in_background_ = false;
    int vibrations_ = 0;
};

// Reads the kernel's routing table for a default route; without one the device is offline.
Reachability reachability_from_routes(const std::string& route_table_path = "/proc/net/route");

}  // namespace ho
