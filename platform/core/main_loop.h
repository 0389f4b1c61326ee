#pragma once
// The frame loop. On the desktop the loop is ours and runs until the frame says stop. A page in the
// browser must hand the browser its turn between frames, so there the same frame becomes the
// browser's per-frame callback and run_main_loop returns at once: whatever the frame uses must
// outlive the call, which is why the frame and its ending are function objects that own their state.

#include <functional>

namespace ho {

enum class FramePacing {
    display,  // a frame for each of the display's; on the desktop the window paces itself
    fast,     // frames as fast as they go; the browser's turn comes between batches of them
};

// `frame` returns false when the run is over; `done` runs once, after the last frame.
void run_main_loop(FramePacing pacing, std::function<bool()> frame, std::function<void()> done);

}  // namespace ho
