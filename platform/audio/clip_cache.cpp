#include "platform/audio/clip_cache.h"

#include "platform/core/helper_thread.h"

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
    if (mine) promise.set_value(maker_(name));
    return made.get();
}

ClipCache::~ClipCache() {
    if (ahead_.joinable()) ahead_.join();
}

void ClipCache::make_ahead() {
    std::call_once(ahead_started_, [this] {
        auto thread = try_start_thread("making the sounds", [this] {
            for (const std::string& name : names_) get(name);
        });
        // Without it each clip is made when it is first asked for.
        if (thread) ahead_ = std::move(*thread);
    });
}

}  // namespace ho
