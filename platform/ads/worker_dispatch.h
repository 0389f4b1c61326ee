#pragma once
// The networks' worker threads. Work dispatched during a frame runs on a thread of its own, beside
// the main thread's frame, as a phone's advert service calls back; the frame joins every worker at
// its end, so what they posted to the next-frame queue is there, in dispatch order, when the next
// frame starts, and what they logged is written then, in the same order. A headless run thus stays
// the same run, its log included, and ThreadSanitizer sees the real overlap.

#include "platform/ads/main_thread_queue.h"
#include "platform/core/log.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ho {

class WorkerDispatch {
public:
    explicit WorkerDispatch(MainThreadQueue& queue) : queue_(queue) {}
    ~WorkerDispatch() { join_all(); }
    WorkerDispatch(const WorkerDispatch&) = delete;
    WorkerDispatch& operator=(const WorkerDispatch&) = delete;

    // Main thread. Starts `work` on a new worker thread at once.
    void dispatch(std::function<void()> work);
    // Main thread. Waits for every worker and hands their posts to the queue.
    void join_all();
    std::size_t running() const { return workers_.size(); }

private:
    struct Worker {
        std::thread thread;
        std::unique_ptr<MainThreadQueue::Batch> posts;
        std::unique_ptr<Log::Held> lines;
    };
    MainThreadQueue& queue_;
    std::vector<Worker> workers_;
};

}  // namespace ho
