/*
 * Makes each listed clip on its first request and keeps a shared future per name, so later callers
 * share that result.
 */
#include "platform/audio/clip_cache.h"

#include <algorithm>

namespace ho {

ClipPtr ClipCache::get(std::string_view name) {
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) return nullptr;
    std::promise<ClipPtr> promise;
    std::shared_future<ClipPtr> made;
    bool mine = false;
    {
        std::lock_guard lock(mutex_);
        if (auto it = made_.find(name); it != made_.end()) {
            made = it->second;
        } else {
            made = promise.get_future().share();
            made_.emplace(std::string(name), made);
            mine = true;
        }
    }
    // Runs outside the lock, so a slow clip holds up only callers of the same name.
    if (mine) promise.set_value(maker_(name));
    return made.get();
}

void ClipCache::make_ahead() {
    std::call_once(ahead_started_, [this] {
        ahead_ = std::async(std::launch::async, [this] {
            // Results are dropped here because made_ keeps them.
            for (const std::string& name : names_) get(name);
        });
    });
}

}  // namespace ho
