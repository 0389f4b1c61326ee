#pragma once
// The device the game runs on: internet reachability, the app's foreground state, vibration, the
// run-time platform and quit. Reachability comes from the system's routes unless a setting or the
// headless script forces it.

#include "platform/core/world.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace ho {

enum class Reachability { not_reachable, carrier_data, local_network };

// `linux_player` stands for every platform that is neither Android nor iPhone (the "other" row of
// the advert identifiers).
enum class RuntimePlatform { linux_player, android, iphone };
const char* to_string(RuntimePlatform platform);

// What the game's window is doing, as the app's loop last saw it. A run without a window keeps the
// defaults, save what the app sets: the window it would have opened.
struct WindowState {
    bool focused = true;
    bool minimised = false;
    bool fullscreen = false;
};

class Device : public Subsystem {
public:
    explicit Device(World& world) : world_(&world) {}

    Reachability internet_reachability() const;
    // Forces the answer (the "offline"/"online" script lines, the settings file); nothing restores
    // the system's own answer.
    void force_reachability(std::optional<Reachability> forced) { forced_ = forced; }
    bool reachability_forced() const { return forced_.has_value(); }

    bool in_background() const { return in_background_; }
    WindowState& window_state() { return window_state_; }
    const WindowState& window_state() const { return window_state_; }
    // The app leaves (true) or returns to (false) the foreground; components hear of it on the
    // main thread, at once.
    void set_in_background(bool background);

    // The device's local date and time. Tests set their own clock; an empty one restores the
    // system's.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    std::chrono::system_clock::time_point local_now() const {
        return clock_ ? clock_() : std::chrono::system_clock::now();
    }
    void set_clock(Clock clock) { clock_ = std::move(clock); }

    // One short vibration; devices without a motor log it instead.
    void vibrate();
    int vibrations() const { return vibrations_; }

    // The platform the game reports running on, which picks the advert identifiers' column: the
    // setting `ads.platform` ("android", the default on this desktop build, "iphone" or "other").
    // An unknown value is reported once and read as "android".
    RuntimePlatform platform() const;
    void quit();

private:
    World* world_;
    std::optional<Reachability> forced_;
    bool in_background_ = false;
    WindowState window_state_;
    int vibrations_ = 0;
    mutable std::string reported_platform_setting_;
    Clock clock_;
};

// Reads the kernel's routing table for a default route; without one the device is offline.
Reachability reachability_from_routes(const std::string& route_table_path = "/proc/net/route");

}  // namespace ho
