#pragma once
// JAVA_INSTALL_LOCK: one runtime install (or reinstall) at a time across the process. Waiters
// are admitted one by one in the order they asked, so a long queue cannot starve anyone. Its
// guard also holds a lock file of the game root, so that an install of another process (the
// command tool beside the window) is waited for as well.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "infra/unique_fd.hpp"

namespace java_runtime {

class InstallLock {
 public:
  void lock();
  void unlock();
  // Callers waiting now (tests watch a second install queue up).
  std::uint64_t waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

// The process-wide lock; never dropped, holds no data of its own.
inline InstallLock JAVA_INSTALL_LOCK;

// The file of `game_root` whose lock the installs of every process take.
std::filesystem::path install_lock_file(const std::filesystem::path& game_root);

// Holds the lock and the game root's lock file for its lifetime.
class InstallLockGuard {
 public:
  InstallLockGuard(InstallLock& lock, const std::filesystem::path& game_root);
  ~InstallLockGuard();
  InstallLockGuard(const InstallLockGuard&) = delete;
  InstallLockGuard& operator=(const InstallLockGuard&) = delete;

 private:
  InstallLock& lock_;
  infra::UniqueFd held_file_;
};

}  // namespace java_runtime
