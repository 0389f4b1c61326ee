#include "platform/ads/worker_dispatch.h"

namespace ho {

void WorkerDispatch::dispatch(std::function<void()> work) {
    if (!work) return;
    auto posts = std::make_unique<MainThreadQueue::Batch>();
    MainThreadQueue::Batch* into = posts.get();
    std::thread thread([into, work = std::move(work)] {
        MainThreadQueue::Capture capture(*into);
        work();
    });
    workers_.push_back({std::move(thread), std::move(posts)});
}

void WorkerDispatch::join_all() {
    // Taken first: a batch's work never dispatches from here, but the list must not change under us.
    std::vector<Worker> done;
    done.swap(workers_);
    for (Worker& worker : done) {
        if (worker.thread.joinable()) worker.thread.join();
        queue_.post_batch(std::move(*worker.posts));
    }
}

}  // namespace ho
