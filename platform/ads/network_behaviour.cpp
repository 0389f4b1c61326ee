/*
 * Turns settings under one network's prefix into values that are safe to use: numbers are made
 * finite and then limited to their range. Settings are looked up again on every call, so a change
 * takes effect at once; the fill credit is the only state carried between calls.
 */
#include "platform/ads/network_behaviour.h"

#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ho {

double NetworkBehaviour::number(const std::string& key, double fallback) const {
    const Settings* settings = world_->find_service<Settings>();
    double v = settings ? settings->get_number(prefix_ + "." + key, fallback) : fallback;
    // A NaN would pass through `std::clamp` and stick in the fill credit for good, so non-finite
    // values give the fallback.
    return std::isfinite(v) ? v : fallback;
}

std::string NetworkBehaviour::text(const std::string& key, const std::string& fallback) const {
    const Settings* settings = world_->find_service<Settings>();
    return settings ? settings->get_text(prefix_ + "." + key, fallback) : fallback;
}

double NetworkBehaviour::latency() const { return std::max(0.0, number("latency", default_latency)); }

float NetworkBehaviour::countdown() const {
    return static_cast<float>(std::clamp(number("countdown", default_countdown), 0.0, double(longest_countdown)));
}

std::optional<int> NetworkBehaviour::failure_code() const {
    const Settings* settings = world_->find_service<Settings>();
    if (!settings) return std::nullopt;
    const std::string path = prefix_ + ".failure_code";
    const nlohmann::json* v = settings->find(path);
    if (!v) return std::nullopt;
    // A value that is not a number becomes -1 and fails the range test below. So 3.0 gives 3,
    // while 2.5 or "3" is warned about. The range is checked before the cast, which is undefined
    // for a double outside int.
    const double code = v->is_number() ? v->get<double>() : -1.0;
    if (code >= 0.0 && code <= INT_MAX && code == std::floor(code)) return static_cast<int>(code);
    settings->warn_once(path, fmt::format("is {}; a failure code is a whole number from 0 to {}, so loads do not fail",
                                          v->dump().substr(0, 80), INT_MAX));
    return std::nullopt;
}

bool NetworkBehaviour::online() const {
    const Device* device = world_->find_service<Device>();
    // A world without a device counts as online.
    return !device || device->internet_reachability() != Reachability::not_reachable;
}

bool NetworkBehaviour::next_fill(AdFormat format) {
    const double rate = std::clamp(number(std::string("fill.") + to_string(format), 1.0), 0.0, 1.0);
    double& credit = credit_[static_cast<std::size_t>(format)];
    // Credit stays below 1 between calls. At a rate of 0.25 it goes from 0.5 to 0.75, then 1.0,
    // which fills the second load and leaves 0; the next fill is the sixth.
    credit += rate;
    if (credit < 1.0) return false;
    credit -= 1.0;
    return true;
}

}  // namespace ho
