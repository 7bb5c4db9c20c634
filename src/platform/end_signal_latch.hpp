#pragma once
// The session's log-out or shut-down (SIGTERM, SIGHUP) and Ctrl+C (SIGINT) while the program has
// no event loop to hear them yet: the first one's number is kept and a descriptor becomes
// readable, so that a wait before the loop (a hand-over to a running launcher) stops at once.
// The loop's own handlers take the signals over when it starts.
namespace platform::end_signal_latch {

// Installs the handlers; later calls do nothing more.
void arm();
// The first end signal caught since arm(), or 0.
int caught();
// Readable once a signal was caught, and from then on (nothing reads it); -1 before arm().
int descriptor();

}  // namespace platform::end_signal_latch
