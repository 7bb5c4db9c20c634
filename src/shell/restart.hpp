#pragma once
// A restart starts the program again before the running one has quit. The new one waits for the
// old one to end, so that it never meets sockets the old one still holds (its single-instance
// socket, the automation server of a test run) and files it is still writing.

namespace shell {

// The variable the restarting program sets for its replacement: its own process id.
inline constexpr const char* RESTART_OF_VARIABLE = "QUARNEL_RESTART_OF";

// Called first at start: when this program replaces another, waits (at most ten seconds) until
// that one has ended, and takes the variable out of the environment.
void wait_for_replaced_program();

}  // namespace shell
