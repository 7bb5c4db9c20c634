#pragma once
// Whether some process or thread waits, blocked, for a lock of a file: Linux lists such waiters
// in /proc/locks with "->". Tests use it to see that a job really waits for a lock another holds.
#include <chrono>
#include <filesystem>

namespace fakes {

// Looked for until `limit` has passed.
bool someone_waits_for_lock_of(const std::filesystem::path& file, std::chrono::seconds limit);

}  // namespace fakes
