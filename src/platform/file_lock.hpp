#pragma once
// A lock of the file system on a named file (flock), so that processes, and threads of one
// process, exclude each other: shared or exclusive, waited for or tried once. The lock lasts as
// long as the descriptor that holds it is open.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::file_lock {

enum class Kind { shared, exclusive };
enum class Wait { yes, no };
enum class Missing { create, fail };

// A descriptor of `file` that either kind of lock can be taken on: open for reading and writing
// (NFS emulates flock with byte-range locks, and an exclusive one needs a descriptor open for
// writing), or for reading alone where writing it is refused (another user's file, a read-only
// disk). Never reached through a symbolic link, never blocking in the open, not inherited by a
// started program; made with `mode` (before the umask) when missing and `missing` says so. -1
// with errno set when it cannot be opened.
int open_for_lock(const std::filesystem::path& file, Missing missing, mode_t mode);

// Locks the open descriptor `fd`; 0, or -1 with errno set (EWOULDBLOCK: another holds it and
// `wait` is no).
int lock_descriptor(int fd, Kind kind, Wait wait);

// An open descriptor of `file` that holds its lock; the file is made with `mode` when missing.
// -1 with errno set when the lock cannot be had (EWOULDBLOCK: another holds it and `wait` is no).
int take(const std::filesystem::path& file, Kind kind, Wait wait, mode_t mode);

// The one message of a lock that cannot be had, in every layer:
// "Не удалось заблокировать {what} ({file}): {reason}".
std::string failure_message(std::string_view what, const std::filesystem::path& file,
                            std::string_view reason);

}  // namespace platform::file_lock
