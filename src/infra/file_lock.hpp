#pragma once
// The file system's locks on named files (platform/file_lock.hpp), each holder's share held by
// a UniqueFd that gives it back when it goes, with the system's text on failure. Holders of one
// process are ordered by the process's table, holders of others by the file system. The file is
// created when missing and never removed: a lock file removed under its holders would let the
// next one lock a new file beside the old.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "infra/unique_fd.hpp"
#include "platform/file_lock.hpp"

namespace infra::file_lock {

using Kind = platform::file_lock::Kind;
using platform::file_lock::failure_message;

// Waits until the lock is had; the error is the system's text.
std::expected<UniqueFd, std::string> lock(const std::filesystem::path& file, Kind kind);

// None when another holder keeps it from being had now.
std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::filesystem::path& file,
                                                             Kind kind);

// Another descriptor `other` of the file that `held` holds, closed only once no holder of this
// process holds the file any more: closing it earlier would let the lock go where locks belong
// to the process (an NFS home).
void keep_open(const UniqueFd& held, UniqueFd other);

// How often a watched wait tries the lock again.
inline constexpr std::chrono::milliseconds WATCHED_RETRY{100};

// A job's side of a wait for a lock that someone else holds (a removal of the version it
// installs, say): told at once, and once, what it waits for, told when the wait is over
// (whether the lock was had, the wait stopped or the lock failed), and asked between tries
// whether to stop. No wait is silent: a job that can neither say that it
// waits nor be stopped takes `brief_wait`.
struct WaitWatch {
  std::function<void(std::string_view awaited)> began;
  std::function<void()> ended;
  // A message ends the wait, as its failure.
  std::function<std::optional<std::string>()> stop;
  std::chrono::milliseconds retry = WATCHED_RETRY;
};

// The wait of a quick step that cannot show a wait (one on the window's own thread): another's
// quick step is waited out for up to `grace`, tried often; a holder still there after it fails
// the step with "Не выполнено: {awaited}. Повторите, когда это закончится.".
WaitWatch brief_wait(std::chrono::milliseconds grace);

// How long `brief_wait` gives another's quick step (a rename, a setting saved) by default.
inline constexpr std::chrono::milliseconds BRIEF_GRACE{2000};

// The lock, waited for under `watch`: a holder found at the first try is reported with
// `awaited` ("версия 1.20.1 сейчас удаляется"), then the lock is tried every `watch.retry` until
// it is had or the watch stops the wait. The error is the stop's message, or the failure message
// naming `what` ("версию").
std::expected<UniqueFd, std::string> lock_watched(const std::filesystem::path& file, Kind kind,
                                                  std::string_view what, std::string_view awaited,
                                                  const WaitWatch& watch);

}  // namespace infra::file_lock
