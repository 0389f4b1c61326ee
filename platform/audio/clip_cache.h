#pragma once
// Clips made by code, each once per process: on whichever thread asks first, or on a thread started
// ahead so that a scene's first Play finds its sound made instead of holding up the load. Others
// that ask meanwhile wait for it.

#include "platform/audio/audio_clip.h"

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

class ClipCache {
public:
    using Maker = std::function<ClipPtr(std::string_view)>;
    ClipCache(Maker maker, std::vector<std::string> names) : maker_(std::move(maker)), names_(std::move(names)) {}
    ClipCache(const ClipCache&) = delete;
    ClipCache& operator=(const ClipCache&) = delete;

    // Null for a name not in the list.
    ClipPtr get(std::string_view name);
    // Starts making every clip of the list on a thread of its own; calls after the first do nothing.
    void make_ahead();
    const std::vector<std::string>& names() const { return names_; }

private:
    Maker maker_;
    std::vector<std::string> names_;
    std::mutex mutex_;
    std::map<std::string, std::shared_future<ClipPtr>, std::less<>> made_;
    std::once_flag ahead_started_;
    // Joined when the cache goes, at the end of the process.
    std::future<void> ahead_;
};

}  // namespace ho
