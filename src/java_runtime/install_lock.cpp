#include "java_runtime/install_lock.hpp"

namespace java_runtime {

void InstallLock::lock() {
  std::unique_lock guard(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_.wait(guard, [&] { return serving_ == ticket; });
}

void InstallLock::unlock() {
  {
    std::lock_guard guard(mutex_);
    ++serving_;
  }
  turn_.notify_all();
}

std::uint64_t InstallLock::waiting() const {
  std::lock_guard guard(mutex_);
  return next_ticket_ - serving_ - (next_ticket_ > serving_ ? 1 : 0);
}

}  // namespace java_runtime
