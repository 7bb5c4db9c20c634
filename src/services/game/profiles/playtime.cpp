/*
 * Measures a game session on a clock given from outside and moves its whole seconds into the
 * instance's stored total. A start fills the one session slot, each flush saves what has grown
 * since the last successful one, and finish makes a last step before it empties the slot. All
 * three take the tracker's mutex, and the step they share expects it to be held. A step that saves
 * nothing leaves the session as it was, so the next one covers the same seconds again.
 */
#include "services/game/profiles/playtime.hpp"

#include <iostream>

#include "infra/try.hpp"
#include "services/game/profiles/config_file.hpp"

namespace services::game::profiles {

PlaytimeTracker::PlaytimeTracker(MonotonicClock clock, OwedRecords& owed)
    : clock_(std::move(clock)), owed_(owed) {}

void PlaytimeTracker::start(std::string profile_id) {
  std::lock_guard lock(mutex_);
  active_ = Session{.profile_id = std::move(profile_id), .started = clock_(), .flushed_secs = 0};
}

std::optional<PlaytimeStep> PlaytimeTracker::step(bool last) {
  if (!active_) return std::nullopt;
  // Measured from the start and not from the last step, so fractions are not lost. Steps at 10.9 s
  // and 21.2 s save 10 and then 11 seconds, 21 in all.
  const auto since = clock_() - active_->started;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const std::uint64_t elapsed = secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
  if (elapsed <= active_->flushed_secs) return std::nullopt;
  const std::uint64_t delta = elapsed - active_->flushed_secs;

  const std::string& id = active_->profile_id;
  auto hold = hold_for_records(id);
  // The hold has three outcomes: an error, no hold because another writer has the instance, or the
  // hold itself. Only the second one can leave seconds owed, and only on the last step, since an
  // earlier one is made up for by the next.
  if (hold && !*hold) {
    if (last) owed_.owe_play_time(id, delta);
    return std::nullopt;
  }
  auto total = hold ? add_play_time(id, delta)
                    : std::expected<std::uint64_t, std::string>(std::unexpect, hold.error());
  if (!total) {
    std::cerr << "[Playtime] flush failed: " << total.error() << '\n';
    return std::nullopt;
  }
  // Moved on only after the total is written; doing it earlier would drop the seconds of a failed
  // write.
  active_->flushed_secs = elapsed;
  return PlaytimeStep{.profile_id = id, .delta_seconds = delta, .total_seconds = *total};
}

std::optional<PlaytimeStep> PlaytimeTracker::flush() {
  std::lock_guard lock(mutex_);
  return step(false);
}

std::optional<PlaytimeStep> PlaytimeTracker::finish() {
  std::lock_guard lock(mutex_);
  auto last = step(true);
  active_.reset();
  return last;
}

namespace {
PlaytimeTracker& active_playtime() {
  static PlaytimeTracker tracker([] { return std::chrono::steady_clock::now(); });
  return tracker;
}
}  // namespace

void start_playtime_session(std::string_view profile_id) {
  active_playtime().start(std::string(profile_id));
}
std::optional<PlaytimeStep> flush_active_playtime() { return active_playtime().flush(); }
std::optional<PlaytimeStep> finish_playtime_session() { return active_playtime().finish(); }

std::expected<std::uint64_t, std::string> record_profile_last_played(std::string_view profile_id) {
  // Taken before the hold is tried, so the time owed is the moment of the call and not that of the
  // later write.
  const std::uint64_t now = unix_seconds_now();
  auto hold = TRY(hold_for_records(profile_id));
  if (!hold) {
    owed_records().owe_last_played(profile_id, now);
    return 0;
  }
  return set_last_played(profile_id, now);
}

std::expected<std::uint64_t, std::string> get_profile_play_time_seconds(
    std::string_view profile_id) {
  auto dir = TRY(find_instance_dir(profile_id));
  if (!dir || !has_instance_config(*dir)) return 0;
  auto config = read_instance_config(*dir / "config.json");
  if (!config) return std::unexpected("Ошибка чтения config.json для playtime: " + config.error());
  return config->play_time_seconds;
}

}  // namespace services::game::profiles
