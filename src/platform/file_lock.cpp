#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace platform::file_lock {
namespace {

int open_for_lock(const std::filesystem::path& file, Missing missing, mode_t mode) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const int create = missing == Missing::create ? O_CREAT : 0;
  const int fd = ::open(file.c_str(), O_RDWR | create | flags, mode);
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
  // Read-only still takes a shared lock anywhere and an exclusive one on a local disk.
  const int refused = errno;
  const int read_only = ::open(file.c_str(), O_RDONLY | flags);
  if (read_only < 0) errno = refused;
  return read_only;
}

using FileKey = std::pair<dev_t, ino_t>;

FileKey key_of(const struct ::stat& st) { return {st.st_dev, st.st_ino}; }

// One file this process holds, or is taking the file system's lock of.
struct Entry {
  FileKey key;
  int fd = -1;            // the descriptor that holds the lock
  std::vector<int> kept;  // other descriptors of the file, closed with `fd`
  bool taken = false;     // false while the file system's lock is being taken
  bool tried = false;     // and that taking only tries it once, so it ends at once
  Kind kind = Kind::shared;
  int holders = 0;
  bool gone = false;
};

// Every member is guarded by `mutex`. A descriptor of a held file is closed only under it, and
// only once the file's entry is gone: on a disk whose locks belong to the process, that close
// would let go the lock of a holder taking the file anew meanwhile.
struct Table {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<FileKey, std::shared_ptr<Entry>> by_file;
  std::map<int, std::shared_ptr<Entry>> by_descriptor;
};

Table& table() {
  static Table* const shared = [] {
    auto* made = new Table;
    // A child made by fork is another process: it holds none of these (a child started by
    // posix_spawn runs none of this).
    ::pthread_atfork([] { table().mutex.lock(); }, [] { table().mutex.unlock(); },
                     [] {
                       Table& t = table();
                       t.by_file.clear();
                       t.by_descriptor.clear();
                       // Waiters of the parent's other threads are not here to be woken.
                       new (&t.changed) std::condition_variable;
                       t.mutex.unlock();
                     });
    return made;
  }();
  return *shared;
}

std::shared_ptr<Entry> find(Table& t, const FileKey& key) {
  const auto found = t.by_file.find(key);
  return found == t.by_file.end() ? nullptr : found->second;
}

// Called with the mutex held: the entry goes, and its descriptors with it.
void end_entry(Table& t, const std::shared_ptr<Entry>& entry) {
  entry->gone = true;
  t.by_file.erase(entry->key);
  t.by_descriptor.erase(entry->fd);
  ::close(entry->fd);
  for (const int other : entry->kept) ::close(other);
  t.changed.notify_all();
}

enum class Joined { granted, busy, gone };

// Called with the mutex held: one more holder of `kind` where this process holds the file
// already, or takes it. An exclusive holder waits for the entry to go; so does any holder while
// the file system's lock is still being taken, and a try waits for a try of another holder.
Joined join(Table& t, std::unique_lock<std::mutex>& guard, const std::shared_ptr<Entry>& entry,
            Kind kind, Wait wait) {
  while (true) {
    if (entry->gone) return Joined::gone;
    if (entry->taken && entry->kind == Kind::shared && kind == Kind::shared) {
      ++entry->holders;
      return Joined::granted;
    }
    if (wait == Wait::no && (entry->taken || !entry->tried)) return Joined::busy;
    t.changed.wait(guard);
  }
}

// What a join answers a take: the descriptor, -1 with errno set for a busy file, or none when the
// entry went meanwhile and the take begins again.
std::optional<int> answer_of(Joined joined, const Entry& entry) {
  if (joined == Joined::granted) return entry.fd;
  if (joined == Joined::gone) return std::nullopt;
  errno = EWOULDBLOCK;
  return -1;
}

// Called with the mutex held and the file not in the table: `fd` becomes its entry's
// descriptor, and the file system's lock is taken on it, the mutex let go meanwhile. `fd` on
// success; -1 with errno set, the entry gone and `fd` closed or not as `close_on_failure` says.
int take_fresh(Table& t, std::unique_lock<std::mutex>& guard, const FileKey& key, int fd, Kind kind,
               Wait wait, bool close_on_failure) {
  auto entry = std::make_shared<Entry>();
  entry->key = key;
  entry->fd = fd;
  entry->kind = kind;
  entry->tried = wait == Wait::no;
  t.by_file.emplace(key, entry);
  t.by_descriptor.emplace(fd, entry);
  guard.unlock();
  const int locked = lock_descriptor(fd, kind, wait);
  const int error = errno;
  guard.lock();
  if (locked == 0) {
    entry->taken = true;
    entry->holders = 1;
    t.changed.notify_all();
    return fd;
  }
  // Nothing of this process holds the file: its descriptors may be closed.
  entry->gone = true;
  t.by_file.erase(key);
  t.by_descriptor.erase(fd);
  if (close_on_failure) ::close(fd);
  for (const int other : entry->kept) ::close(other);
  t.changed.notify_all();
  errno = error;
  return -1;
}

// An open file's lock where the caller keeps the descriptor it names the file by: waited for
// while another holder of this process holds it, then taken on `fd` or on a copy of it.
int take_open_file(int fd, Kind kind, Wait wait, bool copy) {
  struct ::stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  Table& t = table();
  std::unique_lock guard(t.mutex);
  while (const auto entry = find(t, key_of(st))) {
    if (wait == Wait::no) {
      errno = EWOULDBLOCK;
      return -1;
    }
    t.changed.wait(guard, [&] { return entry->gone; });
  }
  int own = fd;
  if (copy) {
    own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return -1;
  }
  return take_fresh(t, guard, key_of(st), own, kind, wait, copy);
}

}  // namespace

int take(const std::filesystem::path& file, Kind kind, Wait wait, mode_t mode, Missing missing) {
  Table& t = table();
  while (true) {
    // A file this process holds is found by its name, without a descriptor of it opened again.
    struct ::stat named {};
    const bool present = ::lstat(file.c_str(), &named) == 0 && S_ISREG(named.st_mode);
    {
      std::unique_lock guard(t.mutex);
      if (const auto entry = present ? find(t, key_of(named)) : nullptr) {
        if (const auto answer = answer_of(join(t, guard, entry, kind, wait), *entry))
          return *answer;
        continue;
      }
    }
    const int fd = open_for_lock(file, missing, mode);
    if (fd < 0) return -1;
    struct ::stat opened {};
    if (::fstat(fd, &opened) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    std::unique_lock guard(t.mutex);
    if (const auto entry = find(t, key_of(opened))) {
      // Held here since its name was looked at: this descriptor stays open beside the holder's.
      entry->kept.push_back(fd);
      if (const auto answer = answer_of(join(t, guard, entry, kind, wait), *entry)) return *answer;
      continue;
    }
    return take_fresh(t, guard, key_of(opened), fd, kind, wait, true);
  }
}

int take_over(int fd, Kind kind, Wait wait) { return take_open_file(fd, kind, wait, false); }

int take_copy(int fd, Kind kind, Wait wait) { return take_open_file(fd, kind, wait, true); }

void keep_open(int held, int other) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const auto found = t.by_descriptor.find(held);
  if (found == t.by_descriptor.end()) {
    ::close(other);
    return;
  }
  found->second->kept.push_back(other);
}

void release(int held) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const auto found = t.by_descriptor.find(held);
  if (found == t.by_descriptor.end()) return;
  const std::shared_ptr<Entry> entry = found->second;
  if (--entry->holders == 0) end_entry(t, entry);
}

void close_beside(int fd) {
  struct ::stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  if (const auto entry = known ? find(t, key_of(st)) : nullptr) {
    entry->kept.push_back(fd);
    return;
  }
  ::close(fd);
}

int lock_descriptor(int fd, Kind kind, Wait wait) {
  const int operation =
      (kind == Kind::shared ? LOCK_SH : LOCK_EX) | (wait == Wait::no ? LOCK_NB : 0);
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return -1;
  return 0;
}

std::string failure_message(std::string_view what, const std::filesystem::path& file,
                            std::string_view reason) {
  return "Не удалось заблокировать " + std::string(what) + " (" + file.string() +
         "): " + std::string(reason);
}

}  // namespace platform::file_lock
