#include "platform/ads/worker_dispatch.h"

namespace ho {

void WorkerDispatch::dispatch(std::function<void()> work) {
    if (!work) return;
    auto posts = std::make_unique<MainThreadQueue::Batch>();
    auto lines = std::make_unique<Log::Held>();
    MainThreadQueue::Batch* into = posts.get();
    Log::Held* logged = lines.get();
    std::thread thread([into, logged, work = std::move(work)] {
        MainThreadQueue::Capture capture(*into);
        Log::Hold hold(*logged);
        work();
    });
    workers_.push_back({std::move(thread), std::move(posts), std::move(lines)});
}

void WorkerDispatch::join_all() {
    // Taken first: a batch's work never dispatches from here, but the list must not change under us.
    std::vector<Worker> done;
    done.swap(workers_);
    for (Worker& worker : done) {
        if (worker.thread.joinable()) worker.thread.join();
        Log::write_held(std::move(*worker.lines));
        queue_.post_batch(std::move(*worker.posts));
    }
}

}  // namespace ho
