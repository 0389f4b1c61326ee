#include "platform/ads/worker_dispatch.h"

#include "platform/core/helper_thread.h"

namespace ho {

void WorkerDispatch::dispatch(std::function<void()> work) {
    if (!work) return;
    auto posts = std::make_unique<MainThreadQueue::Batch>();
    auto lines = std::make_unique<Log::Held>();
    MainThreadQueue::Batch* into = posts.get();
    Log::Held* logged = lines.get();
    auto run = [into, logged, work = std::move(work)] {
        MainThreadQueue::Capture capture(*into);
        Log::Hold hold(*logged);
        work();
    };
    std::optional<std::thread> thread = try_start_thread("an advert network's callback", run);
    // Without a thread of its own the work runs here, its posts and lines held all the same until the
    // frame joins its workers, so the order the game sees stays the dispatch order.
    if (!thread) run();
    workers_.push_back({thread ? std::move(*thread) : std::thread(), std::move(posts), std::move(lines)});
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
