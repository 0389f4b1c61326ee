#pragma once
// The run-on-the-next-frame queue: work posted from any thread runs on the main thread at the
// start of the next frame, in posting order. Work posted while the queue is being drained waits
// for the frame after, so a handler that posts again cannot keep a frame from ending.
//
// A network's own worker threads post into a batch of their own (see WorkerDispatch), handed to
// the queue whole when the frame joins them: what the workers of one frame post runs, in the order
// they were dispatched, at the start of the next, however the threads happened to interleave.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ho {

class MainThreadQueue {
public:
    // Any thread.
    void post(std::function<void()> work);
    // Main thread: runs what was posted before this call.
    void drain();
    // Any thread.
    std::size_t pending() const;
    // Drops what is waiting (the game is quitting).
    void clear();

    using Batch = std::vector<std::function<void()>>;
    // Appends what a worker collected, in its order.
    void post_batch(Batch batch);
    // While a capture is open on a thread, that thread's posts go into `into` instead of the queue.
    class Capture {
    public:
        explicit Capture(Batch& into);
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

    private:
        Batch* previous_;
    };

private:
    mutable std::mutex mutex_;
    Batch posted_;
};

}  // namespace ho

namespace ho {

// Runs `event(target)` on the main thread at the next frame, if `target` is still alive by then:
// an advert or listener dropped meanwhile hears nothing.
template <typename T, typename Event>
void deliver(MainThreadQueue& queue, std::weak_ptr<T> target, Event event) {
    queue.post([target = std::move(target), event = std::move(event)]() mutable {
        if (auto alive = target.lock()) event(*alive);
    });
}

// Calls a handler field through a copy, so a handler that replaces itself stays whole while it runs.
template <typename Handler, typename... Args>
void call_handler(const Handler& handler, Args&&... args) {
    if (!handler) return;
    Handler copy = handler;
    copy(std::forward<Args>(args)...);
}

}  // namespace ho
