#pragma once
// Waiting for another process to end: a program started as the replacement of a running one
// waits for it, so the two never hold the same sockets and files at once.
#include <sys/types.h>

#include <chrono>

namespace platform {

// True once `pid` has ended (or never existed); false if it still runs after `limit`.
bool wait_for_process_end(pid_t pid, std::chrono::milliseconds limit);

}  // namespace platform
