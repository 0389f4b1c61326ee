#include "platform/core/main_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <memory>

namespace ho {

#ifndef __EMSCRIPTEN__

void run_main_loop(FramePacing, std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {
    }
    if (done) done();
}

#else

namespace {

// A fast batch stops short of the display's frame, so the page still answers while it runs.
constexpr double fast_batch_ms = 12.0;

struct BrowserLoop {
    FramePacing pacing;
    std::function<bool()> frame;
    std::function<void()> done;
};

// True while the run goes on.
bool run_batch(BrowserLoop& loop) {
    if (loop.pacing == FramePacing::display) return loop.frame();
    const double until = emscripten_get_now() + fast_batch_ms;
    do {
        if (!loop.frame()) return false;
    } while (emscripten_get_now() < until);
    return true;
}

void browser_frame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    if (run_batch(*loop)) return;
    emscripten_cancel_main_loop();
    std::unique_ptr<BrowserLoop> ended(loop);
    if (ended->done) ended->done();
}

}  // namespace

void run_main_loop(FramePacing pacing, std::function<bool()> frame, std::function<void()> done) {
    auto* loop = new BrowserLoop{pacing, std::move(frame), std::move(done)};
    // 0 frames a second: the browser's own display frames. Not an endless loop: this call returns.
    emscripten_set_main_loop_arg(browser_frame, loop, 0, 0);
}

#endif

}  // namespace ho
