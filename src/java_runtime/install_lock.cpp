#include "java_runtime/install_lock.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "java_runtime/log.hpp"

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

std::expected<InstallLockGuard, std::string> InstallLockGuard::take(
    InstallLock& lock, const fs::path& game_root, const infra::file_lock::WaitWatch& watch) {
  lock.lock();
  const fs::path file = install_lock_file(game_root);
  constexpr std::string_view what = "установку Java";
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    lock.unlock();
    return std::unexpected(infra::file_lock::failure_message(what, file, ec.message()));
  }
  infra::file_lock::WaitWatch logged = watch;
  // This process's installs take their turns above: the file's holder is another process.
  logged.began = [&watch](std::string_view awaited) {
    log("Ожидание: " + std::string(awaited));
    if (watch.began) watch.began(awaited);
  };
  auto held = infra::file_lock::lock_watched(file, infra::file_lock::Kind::exclusive, what,
                                             "Java устанавливается другим процессом", logged);
  if (!held) {
    lock.unlock();
    return std::unexpected(held.error());
  }
  return InstallLockGuard(lock, std::move(*held));
}

InstallLockGuard::~InstallLockGuard() {
  if (!lock_) return;
  // The other processes' turn comes with this process's next one.
  held_file_ = infra::UniqueFd();
  lock_->unlock();
}

}  // namespace java_runtime
