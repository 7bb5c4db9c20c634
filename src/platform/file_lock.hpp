#pragma once
// Locks of named files (flock), so that processes, and holders within one process, exclude
// each other: shared or exclusive, waited for or tried once.
//
// Holders within this process are ordered by one table of the lock files it holds, by device
// and inode: shared holders go together, an exclusive one alone, and waits and tries among them
// are answered by the table. The file system's lock is taken once, on one descriptor that the
// table keeps open while any holder of this process holds the file, and every holder gets that
// descriptor. So a lock means the same on every disk: on an NFS home flock is a POSIX lock of
// the whole file owned by the process, which two descriptors of one process never contend for
// and which closing any descriptor of the file lets go. No descriptor of a held file is opened
// and closed beside the table's for it. Other processes, older versions among them, take the
// same flocks on the same files.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::file_lock {

enum class Kind { shared, exclusive };
enum class Wait { yes, no };
enum class Missing { create, fail };

// One more holder of `kind` for `file`: the table's descriptor of the file, which the holder
// gives back with `release`, never closes (a started program may inherit it, to keep the lock
// where the disk lets a lock outlive its process in a child). The file is opened for reading
// and writing where it may be (NFS grants an exclusive lock only on a descriptor open for
// writing), for reading alone where writing it is refused (another user's file, a read-only
// disk); never through a symbolic link, never blocking in the open; made with `mode` (before
// the umask) when missing and `missing` says so. -1 with errno set when the lock cannot be had
// (EWOULDBLOCK: another holds it, in this process or another, and `wait` is no).
int take(const std::filesystem::path& file, Kind kind, Wait wait, mode_t mode,
         Missing missing = Missing::create);

// The same for a file just made, by the descriptor `fd` it was made with, which the table takes
// over as the one that holds its lock (so that its writer writes through the lock's own
// descriptor and never closes one of its own): `fd` itself on success, which is given back with
// `release`; -1 with errno set, `fd` still the caller's, when the lock cannot be had.
int take_over(int fd, Kind kind, Wait wait);

// The same for a file open as `fd`, which has no name yet or only a passing one: the table
// keeps a descriptor of its own, returned as for `take`. `fd` stays the caller's, who must not
// close it while the hold lasts but give it to `keep_open`.
int take_copy(int fd, Kind kind, Wait wait);

// Another descriptor of the file that `held` (from one of the takes) holds, closed only once no
// holder of this process holds the file any more.
void keep_open(int held, int other);

// A holder gives its share back; the last one lets the lock go and closes the descriptors.
void release(int held);

// Closes `fd`, which a reader opened by the file's name: where a holder of this process holds
// the file, it stays open until that hold ends instead (a pack that an import reads while its
// download's owner holds it).
void close_beside(int fd);

// Locks the open descriptor `fd` alone, outside the table: only for what no holder takes by its
// name (a folder, for a moment). 0, or -1 with errno set (EWOULDBLOCK: another holds it and
// `wait` is no).
int lock_descriptor(int fd, Kind kind, Wait wait);

// The one message of a lock that cannot be had, in every layer:
// "Не удалось заблокировать {what} ({file}): {reason}".
std::string failure_message(std::string_view what, const std::filesystem::path& file,
                            std::string_view reason);

}  // namespace platform::file_lock
