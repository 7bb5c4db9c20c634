#pragma once
// JAVA_INSTALL_LOCK: one runtime install (or reinstall) at a time across the process. Waiters
// are admitted one by one in the order they asked, so a long queue cannot starve anyone. Its
// guard also holds a lock file of the game root, so that an install of another process (the
// command tool beside the window) is waited for as well.
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

#include "infra/file_lock.hpp"
#include "infra/unique_fd.hpp"

namespace java_runtime {

class InstallLock {
 public:
  void lock();
  // The same under `watch`: a turn not had at once is reported with `awaited`, and the watch
  // is asked every WATCHED_RETRY whether to stop; a stop gives up the place in the queue and
  // is the failure.
  std::expected<void, std::string> lock_watched(const infra::file_lock::WaitWatch& watch,
                                                std::string_view awaited);
  void unlock();
  // Callers waiting now (tests watch a second install queue up).
  std::uint64_t waiting() const;

 private:
  std::uint64_t join_queue();

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  // The tickets in the order they asked; the first one holds the lock.
  std::list<std::uint64_t> queue_;
};

// The process-wide lock; never dropped, holds no data of its own.
inline InstallLock JAVA_INSTALL_LOCK;

// The file of `game_root` whose lock the installs of every process take.
std::filesystem::path install_lock_file(const std::filesystem::path& game_root);

// Holds the lock and the game root's lock file for its lifetime.
class InstallLockGuard {
 public:
  // Waits for this process's turn, then for the lock file, both under `watch`; each wait is
  // also written to the runtime manager's log. A lock file that cannot be had is the failure.
  static std::expected<InstallLockGuard, std::string> take(
      InstallLock& lock, const std::filesystem::path& game_root,
      const infra::file_lock::WaitWatch& watch);
  InstallLockGuard(InstallLockGuard&& other) noexcept
      : lock_(other.lock_), held_file_(std::move(other.held_file_)) {
    other.lock_ = nullptr;
  }
  InstallLockGuard& operator=(InstallLockGuard&&) = delete;
  InstallLockGuard(const InstallLockGuard&) = delete;
  ~InstallLockGuard();

 private:
  InstallLockGuard(InstallLock& lock, infra::UniqueFd held_file)
      : lock_(&lock), held_file_(std::move(held_file)) {}
  InstallLock* lock_;  // none once moved from
  infra::UniqueFd held_file_;
};

}  // namespace java_runtime
