/*
 * Updates the play time and last start in an instance's config.json. The caller first tries for
 * the hold and, once it has it, calls the writers, which read the config, change one field and
 * write it back whole. Without the hold, two such rounds could overlap and one change be lost.
 */
#include "services/game/profiles/instance_records.hpp"

#include <limits>

#include "infra/try.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

std::expected<std::optional<settings::InstanceHold>, std::string> hold_for_records(
    std::string_view id) {
  return settings::try_hold_instance(id);
}

std::expected<std::uint64_t, std::string> add_play_time(std::string_view id, std::uint64_t delta) {
  auto dir = TRY(find_instance_dir(id));
  // A missing config is an error here, while set_last_played answers it with 0.
  if (!dir || !has_instance_config(*dir))
    return std::unexpected("config.json не найден для профиля " + std::string(id));
  const fs::path config_path = *dir / "config.json";
  auto config = read_instance_config(config_path);
  if (!config) return std::unexpected("Ошибка чтения config.json для playtime: " + config.error());
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Compared by subtraction because the sum itself could wrap: with 5 left below the maximum, a
  // delta of 10 stores the maximum.
  config->play_time_seconds =
      delta > max - config->play_time_seconds ? max : config->play_time_seconds + delta;
  if (auto w = write_instance_config(config_path, *config); !w)
    return std::unexpected("Ошибка записи config.json для playtime: " + w.error());
  return config->play_time_seconds;
}

std::expected<std::uint64_t, std::string> set_last_played(std::string_view id, std::uint64_t at,
                                                          OlderStart older) {
  auto dir = TRY(find_instance_dir(id));
  if (!dir || !has_instance_config(*dir)) return 0;
  const fs::path config_path = *dir / "config.json";
  auto config = read_instance_config(config_path);
  if (!config) return 0;
  // With 200 stored, a start at 150 is dropped under `stays_behind` but stored under `replaces`.
  // An equal time is dropped too, and no stored start counts as 0.
  if (older == OlderStart::stays_behind && config->last_played_at.value_or(0) >= at) return 0;
  config->last_played_at = at;
  if (auto w = write_instance_config(config_path, *config); !w)
    return std::unexpected("Ошибка записи config.json для last_played_at: " + w.error());
  return at;
}

}  // namespace services::game::profiles
