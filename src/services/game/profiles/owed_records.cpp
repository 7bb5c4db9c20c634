/*
 * Gathers play time and start times per instance and writes them once the instance's hold can be
 * had. Debts are added to a map under a short lock; a write pass copies the ids, then for each one
 * tries the hold, takes the debt out of the map and stores it without the lock. A pass and a take
 * exclude each other through a second mutex, which is locked before the map's. An instance whose
 * hold failed is marked, and a new debt removes the mark.
 */
#include "services/game/profiles/owed_records.hpp"

#include <algorithm>
#include <iostream>
#include <limits>

namespace services::game::profiles {

void OwedRecords::owe_play_time(std::string_view id, std::uint64_t seconds) {
  if (seconds == 0) return;
  std::lock_guard lock(mutex_);
  // A new debt makes the instance worth another try, so waiting() counts it again.
  unreachable_.erase(std::string(id));
  auto& owed = owed_[std::string(id)];
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Saturates instead of wrapping: with 5 seconds of room left, adding 10 gives the maximum rather
  // than 4. The test subtracts, so it cannot overflow itself.
  owed.seconds = seconds > max - owed.seconds ? max : owed.seconds + seconds;
}

void OwedRecords::owe_last_played(std::string_view id, std::uint64_t at) {
  std::lock_guard lock(mutex_);
  unreachable_.erase(std::string(id));
  auto& owed = owed_[std::string(id)];
  owed.last_played_at = std::max(owed.last_played_at.value_or(0), at);
}

// Each call locks on its own, so the mutex must not be held here. A record with zero seconds and
// no start adds nothing.
void OwedRecords::owe(const OwedRecord& record) {
  owe_play_time(record.profile_id, record.play_time_seconds);
  if (record.last_played_at) owe_last_played(record.profile_id, *record.last_played_at);
}

bool OwedRecords::empty() const {
  std::lock_guard lock(mutex_);
  return owed_.empty();
}

bool OwedRecords::waiting() const {
  std::lock_guard lock(mutex_);
  // With debts to A and B and just A marked, this is true; once B is written, it is false although
  // A is still owed.
  return std::ranges::any_of(
      owed_, [&](const auto& entry) { return !unreachable_.contains(entry.first); });
}

// The two parts are stored independently: a failed play-time write does not stop the start time
// from being tried.
WrittenRecords write_owed_record(const OwedRecord& record) {
  const std::string& id = record.profile_id;
  WrittenRecords written{.profile_id = id, .play = std::nullopt, .last_played_at = std::nullopt};
  if (record.play_time_seconds > 0) {
    if (auto total = add_play_time(id, record.play_time_seconds); total)
      written.play = PlaytimeStep{
          .profile_id = id, .delta_seconds = record.play_time_seconds, .total_seconds = *total};
    else
      std::cerr << "[Playtime] flush failed: " << total.error() << '\n';
  }
  if (record.last_played_at)
    if (auto at = set_last_played(id, *record.last_played_at, OlderStart::stays_behind);
        at && *at != 0)
      written.last_played_at = *at;
  return written;
}

std::optional<WrittenRecords> OwedRecords::write_one(const std::string& id) {
  auto hold = hold_for_records(id);
  // Still held by another writer, or the hold failed (its disk not there): owed until it can be
  // written.
  if (!hold) {
    std::cerr << "[Playtime] flush failed: " << hold.error() << '\n';
    const std::lock_guard lock(mutex_);
    // Marked just for a hold that failed. One that another writer has returns below without a
    // mark, so waiting() stays true and a later pass is worthwhile.
    unreachable_.insert(id);
    return std::nullopt;
  }
  if (!*hold) return std::nullopt;
  OwedRecord owed{.profile_id = id, .play_time_seconds = 0, .last_played_at = std::nullopt};
  {
    // Taken once the hold is had: whatever was owed meanwhile goes with this write.
    std::lock_guard lock(mutex_);
    auto found = owed_.find(id);
    if (found == owed_.end()) return std::nullopt;
    owed.play_time_seconds = found->second.seconds;
    owed.last_played_at = found->second.last_played_at;
    // Erased before the write, so seconds owed while it runs start a new entry and are neither
    // lost nor counted twice.
    owed_.erase(found);
  }
  return write_owed_record(owed);
}

std::vector<WrittenRecords> OwedRecords::write() {
  std::lock_guard pass(writing_);
  std::vector<std::string> ids;
  {
    // Only the ids are copied, since write_one locks the map itself and new debts must not wait
    // for the files. Marked instances are tried again too.
    std::lock_guard lock(mutex_);
    for (const auto& [id, owed] : owed_) ids.push_back(id);
  }
  std::vector<WrittenRecords> out;
  for (const std::string& id : ids)
    if (auto written = write_one(id); written && (written->play || written->last_played_at))
      out.push_back(std::move(*written));
  return out;
}

std::vector<OwedRecord> OwedRecords::take() {
  // Same lock order as in write(), so the two cannot deadlock.
  std::lock_guard pass(writing_);
  std::lock_guard lock(mutex_);
  std::vector<OwedRecord> out;
  for (const auto& [id, owed] : owed_)
    out.push_back({.profile_id = id,
                   .play_time_seconds = owed.seconds,
                   .last_played_at = owed.last_played_at});
  owed_.clear();
  return out;
}

OwedRecords& owed_records() {
  // Built at the first call, which the language makes safe across threads.
  static OwedRecords records;
  return records;
}

}  // namespace services::game::profiles
