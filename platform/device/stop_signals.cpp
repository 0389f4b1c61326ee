#include "platform/device/stop_signals.h"

#include <csignal>

namespace ho {
namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void remember_stop(int signal) { caught = signal; }

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = remember_stop;
    sigemptyset(&action.sa_mask);
    // Restarted: a frame's reads and writes go on, and the run stops once the frame is over.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() { return caught; }

}  // namespace ho
