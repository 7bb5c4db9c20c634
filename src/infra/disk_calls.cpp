#include "infra/disk_calls.hpp"

#include <dirent.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace infra::disk_calls {
namespace {

Calls& system_calls() {
  static Calls calls;
  return calls;
}

std::atomic<Calls*> in_use{nullptr};

}  // namespace

int Calls::rename_noreplace(int from_folder, const char* from, int to_folder, const char* to) {
  return ::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE);
}

int Calls::rename(int from_folder, const char* from, int to_folder, const char* to) {
  return ::renameat(from_folder, from, to_folder, to);
}

int Calls::link(int from_folder, const char* from, int to_folder, const char* to) {
  return ::linkat(from_folder, from, to_folder, to, 0);
}

int Calls::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }

int Calls::list(const char* folder, const std::function<bool(std::string_view)>& each) {
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) return -1;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (!each(name)) {
      // `each` may have left errno set, and an early stop must still count as success.
      errno = 0;
      break;
    }
  }
  // Saved first because closedir may change errno.
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0 ? 0 : -1;
}

Calls& current() {
  Calls* calls = in_use.load(std::memory_order_acquire);
  return calls != nullptr ? *calls : system_calls();
}

Scoped::Scoped(Calls& calls) : previous_(in_use.exchange(&calls)) {}

Scoped::~Scoped() { in_use.store(previous_); }

}  // namespace infra::disk_calls
