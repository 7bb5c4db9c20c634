#pragma once
// A lock of the file system on a named file (flock), so that processes, and threads of one
// process, exclude each other: shared or exclusive, waited for or tried once. The lock lasts as
// long as the descriptor that holds it is open.
#include <sys/types.h>

#include <filesystem>

namespace platform::file_lock {

enum class Kind { shared, exclusive };
enum class Wait { yes, no };

// An open descriptor of `file` that holds its lock; the file is made with `mode` (before the
// umask) when missing, never reached through a symbolic link, and not inherited by a started
// program. -1 with errno set when the lock cannot be had (EWOULDBLOCK: another holds it and
// `wait` is no).
int take(const std::filesystem::path& file, Kind kind, Wait wait, mode_t mode);

}  // namespace platform::file_lock
