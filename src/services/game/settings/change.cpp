#include "services/game/settings/change.hpp"

#include <optional>

#include "app/game_data_migrate.hpp"
#include "app/game_root_lock.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"

namespace services::game::settings {
namespace {

// Held from before the settings name another game root until the data has moved there; refused
// while a version is installed or removed in the game root, a game plays from it or a job writes
// or reads an instance whole, in this process or another.
std::expected<infra::UniqueFd, std::string> hold_game_root_for_move() {
  auto held = TRY(app::game_root_lock::try_hold_for_move());
  if (!held)
    return std::unexpected(
        "Нельзя перенести данные игры: сейчас устанавливается или удаляется версия, запущена "
        "игра или идёт работа со сборкой. Дождитесь конца или закройте игру и повторите.");
  return std::move(*held);
}

}  // namespace

std::expected<void, std::string> set_settings(const DesktopSync& desktop,
                                              const models::settings::Settings& next) {
  const models::settings::Settings current = load_settings_from_disk();
  // A root the data cannot move to is refused before the settings name it.
  std::optional<infra::UniqueFd> moving;
  if (current.game_directory != next.game_directory) {
    if (auto allowed = app::game_data_migrate::check_game_directory_change(current.game_directory,
                                                                           next.game_directory);
        !allowed)
      return allowed;
    moving = TRY(hold_game_root_for_move());
  }
  if (auto saved = save_settings_to_disk(next); !saved) return saved;
  // Compared as stored: a change of surrounding blanks counts, the migration then finds one root.
  if (current.game_directory != next.game_directory)
    TRY(app::game_data_migrate::migrate_game_directory_change(current.game_directory,
                                                              next.game_directory));
  TRY(ensure_game_data_layout());
  if (desktop.sync_tray) desktop.sync_tray(next.minimize_to_tray_on_close, next.interface_language);
  if (desktop.sync_autostart) desktop.sync_autostart(next.autostart_enabled);
  return {};
}

std::expected<models::settings::Settings, std::string> reset_settings_to_default(
    const DesktopSync& desktop) {
  const models::settings::Settings current = load_settings_from_disk();
  const models::settings::Settings defaults{};
  std::optional<infra::UniqueFd> moving;
  if (current.game_directory != defaults.game_directory) moving = TRY(hold_game_root_for_move());
  TRY(save_settings_to_disk(defaults));
  TRY(app::game_data_migrate::migrate_game_directory_change(current.game_directory, std::nullopt));
  TRY(ensure_game_data_layout());
  if (desktop.sync_tray)
    desktop.sync_tray(defaults.minimize_to_tray_on_close, defaults.interface_language);
  if (desktop.sync_autostart) desktop.sync_autostart(defaults.autostart_enabled);
  return defaults;
}

}  // namespace services::game::settings
