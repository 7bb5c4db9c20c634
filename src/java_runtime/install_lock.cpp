#include "java_runtime/install_lock.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"

namespace java_runtime {

namespace fs = std::filesystem;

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

fs::path install_lock_file(const fs::path& game_root) {
  return app::paths::locks_dir(game_root) / "java-runtimes.lock";
}

InstallLockGuard::InstallLockGuard(InstallLock& lock, const fs::path& game_root) : lock_(lock) {
  lock_.lock();
  const fs::path file = install_lock_file(game_root);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // A game root where no lock file can be made (read-only, say) takes no install of another
  // process either; a ready runtime there is still found.
  if (auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive))
    held_file_ = std::move(*held);
}

InstallLockGuard::~InstallLockGuard() {
  // The other processes' turn comes with this process's next one.
  held_file_ = infra::UniqueFd();
  lock_.unlock();
}

}  // namespace java_runtime
