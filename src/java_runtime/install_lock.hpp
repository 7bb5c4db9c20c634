#pragma once
// JAVA_INSTALL_LOCK: one runtime install (or reinstall) at a time across the process. Waiters
// are admitted one by one in the order they asked, so a long queue cannot starve anyone.
#include <condition_variable>
#include <cstdint>
#include <mutex>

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

// Holds the lock for its lifetime.
class InstallLockGuard {
 public:
  explicit InstallLockGuard(InstallLock& lock) : lock_(lock) { lock_.lock(); }
  ~InstallLockGuard() { lock_.unlock(); }
  InstallLockGuard(const InstallLockGuard&) = delete;
  InstallLockGuard& operator=(const InstallLockGuard&) = delete;

 private:
  InstallLock& lock_;
};

}  // namespace java_runtime
