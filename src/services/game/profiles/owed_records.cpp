#include "services/game/profiles/owed_records.hpp"

#include <algorithm>
#include <iostream>

namespace services::game::profiles {

void OwedRecords::owe_play_time(std::string_view id, std::uint64_t seconds) {
  if (seconds == 0) return;
  std::lock_guard lock(mutex_);
  auto& owed = owed_[std::string(id)];
  owed.seconds += seconds;
}

void OwedRecords::owe_last_played(std::string_view id, std::uint64_t at) {
  std::lock_guard lock(mutex_);
  auto& owed = owed_[std::string(id)];
  owed.last_played_at = std::max(owed.last_played_at.value_or(0), at);
}

bool OwedRecords::empty() const {
  std::lock_guard lock(mutex_);
  return owed_.empty();
}

std::optional<WrittenRecords> OwedRecords::write_one(const std::string& id, HoldWait wait) {
  auto hold = hold_for_records(id, wait);
  if (hold && !*hold) return std::nullopt;  // still held by another writer
  Owed owed;
  {
    // Taken once the hold is had: whatever was owed meanwhile goes with this write.
    std::lock_guard lock(mutex_);
    auto found = owed_.find(id);
    if (found == owed_.end()) return std::nullopt;
    owed = found->second;
    owed_.erase(found);
  }
  WrittenRecords written{.profile_id = id, .play = std::nullopt, .last_played_at = std::nullopt};
  if (!hold) {
    std::cerr << "[Playtime] flush failed: " << hold.error() << '\n';
    return written;
  }
  if (owed.seconds > 0) {
    if (auto total = add_play_time(id, owed.seconds); total)
      written.play =
          PlaytimeStep{.profile_id = id, .delta_seconds = owed.seconds, .total_seconds = *total};
    else
      std::cerr << "[Playtime] flush failed: " << total.error() << '\n';
  }
  if (owed.last_played_at)
    if (auto at = set_last_played(id, *owed.last_played_at); at && *at != 0)
      written.last_played_at = *at;
  return written;
}

std::vector<WrittenRecords> OwedRecords::write(HoldWait wait) {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, owed] : owed_) ids.push_back(id);
  }
  std::vector<WrittenRecords> out;
  for (const std::string& id : ids)
    if (auto written = write_one(id, wait); written && (written->play || written->last_played_at))
      out.push_back(std::move(*written));
  return out;
}

OwedRecords& owed_records() {
  static OwedRecords records;
  return records;
}

}  // namespace services::game::profiles
