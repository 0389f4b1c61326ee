/*
 * Keeps delayed work and per-frame hooks on a clock that moves only when advance is called. An
 * advance takes the due work out of the list, runs it in order, then runs the hooks. Callbacks may
 * call back into the clock, so both loops go over local vectors.
 */
#include "platform/ads/ad_clock.h"

#include <algorithm>

namespace ho {

namespace {

// Frame times are sums of 1/60 and the like: a latency of 0.5 s must fall due on frame 30, not 31.
constexpr double rounding_slack = 1e-9;

}  // namespace

void AdClock::advance(double seconds) {
    if (seconds > 0.0) now_ += seconds;
    std::vector<Due> ready;
    // Work still waiting moves to the front; with now_ at 0.5, an entry for 0.5 lands behind split
    // and runs.
    auto split = std::stable_partition(due_.begin(), due_.end(),
                                       [this](const Due& d) { return d.at > now_ + rounding_slack; });
    ready.assign(std::make_move_iterator(split), std::make_move_iterator(due_.end()));
    due_.erase(split, due_.end());
    std::sort(ready.begin(), ready.end(),
              [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
    for (Due& d : ready) d.work();

    std::vector<Hook> hooks = hooks_;  // a hook may remove itself
    for (Hook& h : hooks)
        if (std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& live) { return live.id == h.id; })) h.run();
}

void AdClock::after(double seconds, std::function<void()> work) {
    if (!work) return;
    // A negative delay counts as zero, so the work runs at the next advance.
    due_.push_back({now_ + std::max(0.0, seconds), next_order_++, std::move(work)});
}

int AdClock::each_frame(std::function<void()> hook) {
    int id = next_hook_++;
    hooks_.push_back({id, std::move(hook)});
    return id;
}

void AdClock::remove(int id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

}  // namespace ho
