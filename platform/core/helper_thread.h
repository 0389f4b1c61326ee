#pragma once
// Helper threads the game can do without. A process near its limit of threads or address space
// cannot start one (std::thread throws); the work is then done on the calling thread, after one
// line saying so, instead of ending the game over a thread it never needed.

#include <functional>
#include <optional>
#include <thread>

namespace ho {

// A started thread running a copy of `work`, or nothing (after a line naming `what`) when none can
// be had; `work` has then not run and is the caller's to do.
std::optional<std::thread> try_start_thread(const char* what, const std::function<void()>& work);

// For tests: while set, no helper thread can be had, as under a tight `ulimit -u`.
void refuse_helper_threads(bool refuse);

}  // namespace ho
