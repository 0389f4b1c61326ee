#pragma once
// How a local network behaves, from the settings under its name ("ads.primary", "ads.secondary"),
// read whenever it acts:
//
//   latency        seconds of real time before a load or initialisation answers (default 0.25)
//   fill.FORMAT    share of the loads of a format that are filled, 0..1 (default 1); FORMAT is
//                  banner, interstitial, rewarded, rewarded_interstitial or app_open. Fills are
//                  spread evenly, not drawn at random: 0.5 fills the first load and every second.
//   failure_code   when set, every load answers with this error instead (the network's codes)
//   countdown      seconds a rewarded advert counts down before its close pays (default 5, at most 30)
//
// and whether the device can reach the internet (platform/device, the script's offline/online).

#include "platform/ads/ad_types.h"

#include <array>
#include <optional>
#include <string>

namespace ho {

class World;

class NetworkBehaviour {
public:
    static constexpr double default_latency = 0.25;
    static constexpr float default_countdown = 5.0f;
    static constexpr float longest_countdown = 30.0f;

    NetworkBehaviour(World& world, std::string prefix) : world_(&world), prefix_(std::move(prefix)) {}

    double latency() const;
    float countdown() const;
    std::optional<int> failure_code() const;
    bool online() const;
    // Whether the next load of `format` is filled; each call uses up one load's share.
    bool next_fill(AdFormat format);
    std::string text(const std::string& key, const std::string& fallback) const;
    double number(const std::string& key, double fallback) const;

private:
    World* world_;
    std::string prefix_;
    // Half a load's share to start with, so a rate of one half or more fills the first load.
    std::array<double, 5> credit_{0.5, 0.5, 0.5, 0.5, 0.5};
};

}  // namespace ho
