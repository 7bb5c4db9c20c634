#include "services/game/runtime/downloads/progress.hpp"

#include <algorithm>

namespace services::game::runtime::downloads {
namespace {

std::int64_t steady_ns(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

DownloadProgress::DownloadProgress(std::string version_id, std::uint64_t total, Emit emit,
                                   std::uint64_t already_counted,
                                   std::chrono::milliseconds min_interval)
    : version_id_(std::move(version_id)),
      total_(total),
      emit_(std::move(emit)),
      interval_(min_interval),
      counter_(already_counted) {}

std::uint64_t DownloadProgress::file_total(std::optional<std::uint64_t> content_length) const {
  if (total_ != 0) return total_;
  return content_length.value_or(0);
}

bool DownloadProgress::may_hold_shared(std::uint64_t downloaded) const {
  if (total_ == 0) return false;
  const std::int64_t last = last_sent_ns_.load(std::memory_order_acquire);
  if (last == NEVER_SENT) return false;
  const auto since = steady_ns(std::chrono::steady_clock::now()) - last;
  if (since >= std::chrono::duration_cast<std::chrono::nanoseconds>(interval_).count())
    return false;
  return !(downloaded >= total_ && last_downloaded_.load(std::memory_order_acquire) < total_);
}

void DownloadProgress::chunk(std::uint64_t bytes, std::uint64_t received,
                             std::uint64_t file_total) {
  if (may_hold_shared(add(bytes))) {
    held_shared_.store(true, std::memory_order_release);
    return;
  }
  report(received, file_total, Pace::throttled);
}

void DownloadProgress::file_finished(std::uint64_t received, std::uint64_t file_total) {
  // A shared figure keeps its pace; a per-file figure must end on the file's own last value.
  if (may_hold_shared(counter_.load())) {
    held_shared_.store(true, std::memory_order_release);
    return;
  }
  report(received, file_total, total_ == 0 ? Pace::now : Pace::throttled);
}

models::events::DownloadProgressPayload DownloadProgress::figure(std::uint64_t received,
                                                                 std::uint64_t file_total) const {
  models::events::DownloadProgressPayload payload;
  payload.version_id = version_id_;
  // Read under the caller's lock, so events carry the figures in the order they were counted.
  // A total that falls short of what arrives (a file its version document gives no size) is
  // not passed.
  payload.downloaded = total_ != 0 ? std::min(counter_.load(), total_) : received;
  payload.total = file_total;
  payload.percent = file_total == 0 ? 0.0f
                                    : static_cast<float>(payload.downloaded) /
                                          static_cast<float>(file_total) * 100.0f;
  return payload;
}

void DownloadProgress::report(std::uint64_t received, std::uint64_t file_total, Pace pace) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = steady_ns(std::chrono::steady_clock::now());
  const std::uint64_t downloaded = total_ != 0 ? counter_.load() : received;
  // The figure that first reaches the total goes out at once; later ones (a retried file can
  // carry the count past it) keep the pace.
  const bool reaches_total =
      file_total != 0 && downloaded >= file_total && last_downloaded_.load() < file_total;
  const std::int64_t last = last_sent_ns_.load();
  const bool due =
      last == NEVER_SENT ||
      now - last >= std::chrono::duration_cast<std::chrono::nanoseconds>(interval_).count();
  if (pace == Pace::now || due || reaches_total) {
    last_sent_ns_.store(now, std::memory_order_release);
    last_downloaded_.store(downloaded, std::memory_order_release);
    send_locked(figure(received, file_total));
  } else {
    // Only the numbers are kept: a held-back chunk costs no allocation.
    held_ = Held{received, file_total};
  }
}

void DownloadProgress::flush() {
  std::lock_guard lock(mutex_);
  if (held_shared_.exchange(false)) held_ = Held{0, total_};
  if (held_) send_locked(figure(held_->received, held_->file_total));
}

void DownloadProgress::send_locked(const models::events::DownloadProgressPayload& payload) {
  held_.reset();
  held_shared_.store(false);
  if (!emit_) return;
  try {
    emit_(payload);
  } catch (...) {
    // A progress event that cannot be sent does not stop the download.
  }
}

}  // namespace services::game::runtime::downloads
