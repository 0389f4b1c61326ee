#pragma once
// The run-on-the-next-frame queue: work posted from any thread runs on the main thread at the
// start of the next frame, in posting order. Work posted while the queue is being drained waits
// for the frame after, so a handler that posts again cannot keep a frame from ending.

#include <functional>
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

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace ho
