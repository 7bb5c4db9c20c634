/*
 * Lets runtime installs through one at a time, first among the callers in this process and then
 * against other processes. A caller draws a rising ticket and sleeps until it is at the front of
 * the queue; unlocking removes the front and wakes the rest. The guard takes the queue turn before
 * the lock file and gives them back in reverse order.
 */
#include "java_runtime/install_lock.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "infra/try.hpp"
#include "java_runtime/log.hpp"

namespace java_runtime {

namespace fs = std::filesystem;

// The caller must hold mutex_, so that tickets enter the queue in the order they are drawn.
std::uint64_t InstallLock::join_queue() {
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  return ticket;
}

void InstallLock::lock() {
  std::unique_lock guard(mutex_);
  const std::uint64_t ticket = join_queue();
  turn_.wait(guard, [&] { return queue_.front() == ticket; });
}

std::expected<void, std::string> InstallLock::lock_watched(const infra::file_lock::WaitWatch& watch,
                                                           std::string_view awaited) {
  std::unique_lock guard(mutex_);
  const std::uint64_t ticket = join_queue();
  const auto my_turn = [&] { return queue_.front() == ticket; };
  if (my_turn()) return {};
  // The mutex is let go around the watch's callbacks, so slow ones do not hold up other callers
  // and one that asks waiting() does not deadlock.
  guard.unlock();
  if (watch.began) watch.began(awaited);
  guard.lock();
  while (!turn_.wait_for(guard, infra::file_lock::WATCHED_RETRY, my_turn)) {
    if (!watch.stop) continue;
    guard.unlock();
    auto stopped = watch.stop();
    guard.lock();
    // The turn may have come while the mutex was free. It then wins over the stop: the next wait
    // returns at once and the lock is held.
    if (!stopped || my_turn()) continue;
    // This ticket is not at the front, so the holder is unaffected and nobody needs waking.
    queue_.remove(ticket);
    guard.unlock();
    // Over however it ended, as every watched wait says.
    if (watch.ended) watch.ended();
    return std::unexpected(std::move(*stopped));
  }
  guard.unlock();
  if (watch.ended) watch.ended();
  return {};
}

void InstallLock::unlock() {
  {
    std::lock_guard guard(mutex_);
    queue_.pop_front();
  }
  // Everyone is woken because a single wake-up could reach a waiter whose turn it is not, leaving
  // the front one asleep.
  turn_.notify_all();
}

std::uint64_t InstallLock::waiting() const {
  std::lock_guard guard(mutex_);
  // The front ticket is the holder: a queue of 4, 5, 6 has two waiting.
  return queue_.empty() ? 0 : queue_.size() - 1;
}

fs::path install_lock_file(const fs::path& game_root) {
  return app::paths::locks_dir(game_root) / "java-runtimes.lock";
}

std::expected<InstallLockGuard, std::string> InstallLockGuard::take(
    InstallLock& lock, const fs::path& game_root, const infra::file_lock::WaitWatch& watch) {
  infra::file_lock::WaitWatch logged = watch;
  logged.began = [&watch](std::string_view awaited) {
    log("Ожидание: " + std::string(awaited));
    if (watch.began) watch.began(awaited);
  };
  TRY(lock.lock_watched(logged, "Java устанавливается другой задачей"));
  const fs::path file = install_lock_file(game_root);
  constexpr std::string_view what = "установку Java";
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    // No guard exists yet to give the turn back, so each failure from here on does it by hand.
    lock.unlock();
    return std::unexpected(infra::file_lock::failure_message(what, file, ec.message()));
  }
  // This process's installs take their turns above: the file's holder is another process.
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
