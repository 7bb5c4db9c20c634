#include "services/game/profiles/playtime.hpp"

#include <iostream>
#include <limits>

#include "infra/try.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

// Adds `delta` to the instance's stored total; the new total, or the step's failure.
std::expected<std::uint64_t, std::string> add_to_play_time(const std::string& id,
                                                           std::uint64_t delta) {
  const auto hold = TRY(services::game::settings::hold_instance(id));
  auto dir = TRY(find_instance_dir(id));
  if (!dir || !has_instance_config(*dir))
    return std::unexpected("config.json не найден для профиля " + id);
  const fs::path config_path = *dir / "config.json";
  auto config = read_instance_config(config_path);
  if (!config) return std::unexpected("Ошибка чтения config.json для playtime: " + config.error());
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  config->play_time_seconds =
      delta > max - config->play_time_seconds ? max : config->play_time_seconds + delta;
  if (auto w = write_instance_config(config_path, *config); !w)
    return std::unexpected("Ошибка записи config.json для playtime: " + w.error());
  return config->play_time_seconds;
}

}  // namespace

PlaytimeTracker::PlaytimeTracker(MonotonicClock clock) : clock_(std::move(clock)) {}

void PlaytimeTracker::start(std::string profile_id) {
  std::lock_guard lock(mutex_);
  active_ = Session{.profile_id = std::move(profile_id), .started = clock_(), .flushed_secs = 0};
}

std::optional<PlaytimeStep> PlaytimeTracker::flush() {
  // The lock is held through the file work so a start or finish waits for it.
  std::lock_guard lock(mutex_);
  if (!active_) return std::nullopt;
  const auto since = clock_() - active_->started;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const std::uint64_t elapsed = secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
  if (elapsed <= active_->flushed_secs) return std::nullopt;
  const std::uint64_t delta = elapsed - active_->flushed_secs;

  auto total = add_to_play_time(active_->profile_id, delta);
  if (!total) {
    std::cerr << "[Playtime] flush failed: " << total.error() << '\n';
    return std::nullopt;
  }
  active_->flushed_secs = elapsed;
  return PlaytimeStep{
      .profile_id = active_->profile_id, .delta_seconds = delta, .total_seconds = *total};
}

std::optional<PlaytimeStep> PlaytimeTracker::finish() {
  auto step = flush();
  std::lock_guard lock(mutex_);
  active_.reset();
  return step;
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
  const auto hold = TRY(services::game::settings::hold_instance(profile_id));
  auto dir = TRY(find_instance_dir(profile_id));
  if (!dir || !has_instance_config(*dir)) return 0;
  const fs::path config_path = *dir / "config.json";
  auto config = read_instance_config(config_path);
  if (!config) return 0;
  const std::uint64_t now = unix_seconds_now();
  config->last_played_at = now;
  if (auto w = write_instance_config(config_path, *config); !w)
    return std::unexpected("Ошибка записи config.json для last_played_at: " + w.error());
  return now;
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
