#pragma once
// Play time and last-played time of an instance, both kept in its config.json. While a game
// runs one process-wide measurement adds the elapsed time to the instance's total in steps, so
// a launcher crash loses at most the time since the last step.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace services::game::profiles {

// One successful step: what it added and the instance's new total.
struct PlaytimeStep {
  std::string profile_id;
  std::uint64_t delta_seconds = 0;
  std::uint64_t total_seconds = 0;
};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The measurement slot with its lock. The process has one (see the free functions below);
// tests build their own with a clock they move by hand.
class PlaytimeTracker {
 public:
  explicit PlaytimeTracker(MonotonicClock clock);

  // Replaces any running measurement, dropping its unsaved seconds.
  void start(std::string profile_id);
  // Adds the whole seconds not yet saved to the instance's total; none when there is nothing
  // to add or the step failed (the failure is printed and the seconds stay for the next step).
  std::optional<PlaytimeStep> flush();
  // A last flush, then the slot is emptied.
  std::optional<PlaytimeStep> finish();

 private:
  struct Session {
    std::string profile_id;
    std::chrono::steady_clock::time_point started;
    std::uint64_t flushed_secs = 0;
  };

  MonotonicClock clock_;
  std::mutex mutex_;
  std::optional<Session> active_;
};

// The process-wide measurement (ACTIVE_PLAYTIME), on the steady clock.
void start_playtime_session(std::string_view profile_id);
std::optional<PlaytimeStep> flush_active_playtime();
std::optional<PlaytimeStep> finish_playtime_session();

// Stores now as `last_played_at` and returns it; 0 when the instance has no usable config
// (nothing is written then).
std::expected<std::uint64_t, std::string> record_profile_last_played(std::string_view profile_id);

// The stored total; 0 for an instance without a config.
std::expected<std::uint64_t, std::string> get_profile_play_time_seconds(
    std::string_view profile_id);

}  // namespace services::game::profiles
