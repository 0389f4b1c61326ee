/*
 * Turns the settings under one prefix into answers about delay, countdown, forced failure,
 * connection and fill. Nothing read is cached, so a changed setting counts from the next call; the
 * only state that changes here is the fill credit kept per format. Without a settings service the
 * fallbacks apply.
 */
#include "platform/ads/network_behaviour.h"

#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"

#include <algorithm>
#include <cmath>

namespace ho {

double NetworkBehaviour::number(const std::string& key, double fallback) const {
    const Settings* settings = world_->find_service<Settings>();
    double v = settings ? settings->get_number(prefix_ + "." + key, fallback) : fallback;
    // An infinite or NaN setting gives the fallback, so callers clamp finite numbers only.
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
    const double none = -1.0;
    double v = settings->get_number(prefix_ + ".failure_code", none);
    // Zero is a valid code, so only a negative or non-finite value means none; a fraction is cut,
    // 2.7 giving 2.
    if (!std::isfinite(v) || v < 0.0) return std::nullopt;
    return static_cast<int>(v);
}

bool NetworkBehaviour::online() const {
    const Device* device = world_->find_service<Device>();
    return !device || device->internet_reachability() != Reachability::not_reachable;
}

bool NetworkBehaviour::next_fill(AdFormat format) {
    const double rate = std::clamp(number(std::string("fill.") + to_string(format), 1.0), 0.0, 1.0);
    double& credit = credit_[static_cast<std::size_t>(format)];
    // At a rate of 0.25 the credit goes from 0.5 to 0.75 to 1.0, so the second load fills, then
    // every fourth after it.
    credit += rate;
    if (credit < 1.0) return false;
    credit -= 1.0;
    return true;
}

}  // namespace ho
