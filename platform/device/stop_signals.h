#pragma once
// A stop asked from outside the game (Ctrl-C's SIGINT, a service manager's SIGTERM). A window hears
// it as a quit event; a headless run has no events, so it catches the signals itself and looks at the
// end of every frame, to stop there as a window would: store flushed, outputs finished.

namespace ho {

// Catches SIGINT and SIGTERM from now on, in place of any earlier handler (SDL's among them, which
// only queues an event nobody reads without a window).
void catch_stop_signals();
// The signal that asked to stop since catch_stop_signals(), or 0.
int stop_signal();

}  // namespace ho
