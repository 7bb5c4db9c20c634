#pragma once
// Whether some process waits, blocked, for the file system's lock of a file that another process
// holds: Linux lists such waiters in /proc/locks with "->". Tests use it to see that a job really
// waits for a lock another process holds (a holder of the same process is waited for in the
// process's own table, which does not show there).
#include <chrono>
#include <filesystem>

namespace fakes {

// Looked for until `limit` has passed.
bool someone_waits_for_lock_of(const std::filesystem::path& file, std::chrono::seconds limit);

}  // namespace fakes
