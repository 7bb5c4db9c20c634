/*
 * Wraps the platform layer's file locks in owning handles and builds waits that can be broken off
 * on top of them. Blocking and non-blocking attempts share one helper, which sorts the outcome
 * into had, held elsewhere or failed. The watched wait repeats the non-blocking attempt and drives
 * the caller's callbacks between tries.
 */
#include "infra/file_lock.hpp"

#include <cerrno>
#include <memory>
#include <thread>

#include "infra/temp_file.hpp"

namespace infra::file_lock {
namespace {

namespace platform_lock = platform::file_lock;

std::expected<std::optional<UniqueFd>, std::string> take(const std::filesystem::path& file,
                                                         Kind kind, platform_lock::Wait wait) {
  UniqueFd fd(platform_lock::take(file, kind, wait, 0644), platform_lock::release);
  if (fd) return std::optional<UniqueFd>(std::move(fd));
  // Held by someone else is an empty optional rather than an error, so callers can tell it from a
  // real failure.
  if (errno == EWOULDBLOCK) return std::nullopt;
  return std::unexpected(system_text(errno));
}

}  // namespace

std::expected<UniqueFd, std::string> lock(const std::filesystem::path& file, Kind kind) {
  auto taken = take(file, kind, platform_lock::Wait::yes);
  if (!taken) return std::unexpected(taken.error());
  // Two layers are opened here, the expected and then the optional, which a waiting take must have
  // filled.
  return std::move(**taken);
}

std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::filesystem::path& file,
                                                             Kind kind) {
  return take(file, kind, platform_lock::Wait::no);
}

void keep_open(const UniqueFd& held, UniqueFd other) {
  // release() gives up ownership, so `other` is not closed when this function returns.
  if (other) platform_lock::keep_open(held.get(), other.release());
}

std::expected<UniqueFd, std::string> lock_watched(const std::filesystem::path& file, Kind kind,
                                                  std::string_view what, std::string_view awaited,
                                                  const WaitWatch& watch) {
  bool reported = false;
  const auto waited = [&]() -> std::expected<UniqueFd, std::string> {
    while (true) {
      auto held = try_lock(file, kind);
      if (!held) return std::unexpected(failure_message(what, file, held.error()));
      if (*held) return std::move(**held);
      if (!reported && watch.began) watch.began(awaited);
      reported = true;
      // A blocking lock could not be broken off: the wait is tries, each after a stop is asked.
      if (watch.stop)
        if (auto stopped = watch.stop()) return std::unexpected(std::move(*stopped));
      std::this_thread::sleep_for(watch.retry);
    }
  };
  // Run as a lambda so that each of its returns passes the `ended` call below.
  auto held = waited();
  // Over however it ended: had, stopped or failed.
  if (reported && watch.ended) watch.ended();
  return held;
}

WaitWatch brief_wait(std::chrono::milliseconds grace) {
  struct Wait {
    std::chrono::steady_clock::time_point deadline;
    std::string awaited;
  };
  // Shared because `began` and `stop` are separate closures that must see one deadline.
  auto wait = std::make_shared<Wait>();
  WaitWatch watch;
  watch.began = [wait, grace](std::string_view awaited) {
    // The grace runs from the first refused try, not from the making of the watch; lock_watched
    // calls `began` before it first asks `stop`.
    wait->deadline = std::chrono::steady_clock::now() + grace;
    wait->awaited = std::string(awaited);
  };
  watch.stop = [wait]() -> std::optional<std::string> {
    if (std::chrono::steady_clock::now() < wait->deadline) return std::nullopt;
    return "Не выполнено: " + wait->awaited + ". Повторите, когда это закончится.";
  };
  watch.retry = std::chrono::milliseconds(10);
  return watch;
}

}  // namespace infra::file_lock
