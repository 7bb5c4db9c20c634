#pragma once
// One progress aggregator per operation: every download of the operation adds its bytes to one
// counter here, and the aggregator sends "download-progress" figures at a steady rate instead of
// one per chunk. What it sends them to is the caller's choice (see app_events.hpp).
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "models/events.hpp"

namespace services::game::runtime::downloads {

class DownloadProgress {
 public:
  using Emit = std::function<void(const models::events::DownloadProgressPayload&)>;
  static constexpr std::chrono::milliseconds DEFAULT_INTERVAL{100};

  // `total` is the byte count the whole operation expects, or 0: then each figure reports the
  // one file it comes from. `already_counted` starts the counter (a later phase of an install).
  // With an interval of 0 every chunk is reported.
  DownloadProgress(std::string version_id, std::uint64_t total, Emit emit,
                   std::uint64_t already_counted = 0,
                   std::chrono::milliseconds min_interval = DEFAULT_INTERVAL);

  const std::string& version_id() const { return version_id_; }
  std::uint64_t total() const { return total_; }
  std::uint64_t counted() const { return counter_.load(); }

  // Counts bytes without reporting them (a file that was already present).
  std::uint64_t add(std::uint64_t bytes) { return counter_.fetch_add(bytes) + bytes; }
  // Uncounts the bytes of an attempt that failed: the next attempt fetches them again.
  void take_back(std::uint64_t bytes) { counter_.fetch_sub(bytes); }

  // The total a file's figures carry: the operation's when it has one, else the response's
  // Content-Length, else 0.
  std::uint64_t file_total(std::optional<std::uint64_t> content_length) const;

  // A chunk of `bytes` arrived; `received` is the file's running count in this attempt.
  void chunk(std::uint64_t bytes, std::uint64_t received, std::uint64_t file_total);
  // The file's body ended; its last figure goes out if it was held back.
  void file_finished(std::uint64_t received, std::uint64_t file_total);
  // Sends the newest figure that was held back, if any.
  void flush();

 private:
  enum class Pace { throttled, now };
  // Whether a shared figure at `downloaded` may wait for a later one without taking the lock:
  // it is not yet due and does not first reach the total.
  bool may_hold_shared(std::uint64_t downloaded) const;
  void report(std::uint64_t received, std::uint64_t file_total, Pace pace);
  models::events::DownloadProgressPayload figure(std::uint64_t received,
                                                 std::uint64_t file_total) const;
  void send_locked(const models::events::DownloadProgressPayload& payload);

  const std::string version_id_;
  const std::uint64_t total_;
  const Emit emit_;
  const std::chrono::milliseconds interval_;
  std::atomic<std::uint64_t> counter_;

  // Twelve downloads report chunks at once: the shared figure's pace is read without the lock
  // and only a figure that goes out takes it. Written under the lock.
  static constexpr std::int64_t NEVER_SENT = INT64_MIN;
  std::atomic<std::int64_t> last_sent_ns_{NEVER_SENT};
  std::atomic<std::uint64_t> last_downloaded_{0};
  // A shared figure held back by the lock-free path; the counter holds its number.
  std::atomic<bool> held_shared_{false};

  std::mutex mutex_;
  struct Held {
    std::uint64_t received;
    std::uint64_t file_total;
  };
  std::optional<Held> held_;
};

}  // namespace services::game::runtime::downloads
