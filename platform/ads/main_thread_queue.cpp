/*
 * Keeps posted work in one mutex-guarded vector that a drain swaps out and runs, while a
 * thread-local pointer can divert a thread's posts into a batch.
 */
#include "platform/ads/main_thread_queue.h"

namespace ho {
namespace {

thread_local MainThreadQueue::Batch* captured_posts = nullptr;

}  // namespace

// Captures nest: each puts back the batch that was active before it, so they must end in reverse
// order, on the thread that opened them, and before their batch dies.
MainThreadQueue::Capture::Capture(Batch& into) : previous_(captured_posts) { captured_posts = &into; }
MainThreadQueue::Capture::~Capture() { captured_posts = previous_; }

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) return;
    if (captured_posts) {
        captured_posts->push_back(std::move(work));
        return;
    }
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

void MainThreadQueue::post_batch(Batch batch) {
    std::lock_guard lock(mutex_);
    for (auto& work : batch)
        if (work) posted_.push_back(std::move(work));
}

void MainThreadQueue::clear() {
    std::lock_guard lock(mutex_);
    posted_.clear();
}

}  // namespace ho
