#pragma once
// Play time and last-played time of an instance, both kept in its config.json. While a game
// runs one process-wide measurement adds the elapsed time to the instance's total in steps, so
// a launcher crash loses at most the time since the last step. No step waits for another
// writer's hold of the instance: what it cannot write then is written later (owed_records).
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/profiles/instance_records.hpp"
#include "services/game/profiles/owed_records.hpp"

namespace services::game::profiles {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The measurement slot with its lock. The process has one (see the free functions below);
// tests build their own with a clock they move by hand.
class PlaytimeTracker {
 public:
  // Seconds that a last step cannot write for another writer's hold go to `owed`.
  explicit PlaytimeTracker(MonotonicClock clock, OwedRecords& owed = owed_records());

  // Replaces any running measurement, dropping its unsaved seconds.
  void start(std::string profile_id);
  // Adds the whole seconds not yet saved to the instance's total; none when there is nothing
  // to add, when another writer holds the instance, or when the step failed (the failure is
  // printed). The seconds not saved stay for the next step.
  std::optional<PlaytimeStep> flush();
  // A last flush, then the slot is emptied. Seconds that another writer's hold kept from being
  // saved are owed to the instance; those of a failed step are lost.
  std::optional<PlaytimeStep> finish();

 private:
  struct Session {
    std::string profile_id;
    std::chrono::steady_clock::time_point started;
    std::uint64_t flushed_secs = 0;
  };

  // A step of the measurement under the lock. Only tries the instance's hold: the lock is held
  // through the file work, and a wait there would stall the watcher, a start and a finish.
  std::optional<PlaytimeStep> step(bool last);

  MonotonicClock clock_;
  OwedRecords& owed_;
  std::mutex mutex_;
  std::optional<Session> active_;
};

// The process-wide measurement (ACTIVE_PLAYTIME), on the steady clock.
void start_playtime_session(std::string_view profile_id);
std::optional<PlaytimeStep> flush_active_playtime();
std::optional<PlaytimeStep> finish_playtime_session();

// Stores now as `last_played_at` and returns it; 0 when nothing is written now: the instance has
// no usable config, or another writer holds it and the time is owed to it (owed_records).
std::expected<std::uint64_t, std::string> record_profile_last_played(std::string_view profile_id);

// The stored total; 0 for an instance without a config.
std::expected<std::uint64_t, std::string> get_profile_play_time_seconds(
    std::string_view profile_id);

}  // namespace services::game::profiles
