#pragma once
// What the program does with the jobs still running when its window has gone and it ends.
#include <chrono>

namespace lifecycle {

// Cancels them as the user's cancel does, so that a copy, an import or a backup cut short takes
// away what it made and a move puts its entries back, and waits up to `limit` for them to end (a
// settings save sent as the window closed ends too); the program ends without unwinding after.
void end_running_jobs(std::chrono::milliseconds limit);

}  // namespace lifecycle
