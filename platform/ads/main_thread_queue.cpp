#include "platform/ads/main_thread_queue.h"

namespace ho {

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
}

void MainThreadQueue::drain() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(posted_);
    }
    // Run outside the lock: the work may post more, and that waits for the next drain.
    for (auto& work : due) work();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

void MainThreadQueue::clear() {
    std::lock_guard lock(mutex_);
    posted_.clear();
}

}  // namespace ho
