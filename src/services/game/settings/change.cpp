#include "services/game/settings/change.hpp"

#include "app/game_data_migrate.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"

namespace services::game::settings {

std::expected<void, std::string> set_settings(const DesktopSync& desktop,
                                              const models::settings::Settings& next) {
  const models::settings::Settings current = load_settings_from_disk();
  // A root the data cannot move to is refused before the settings name it.
  if (current.game_directory != next.game_directory) {
    if (auto allowed = app::game_data_migrate::check_game_directory_change(current.game_directory,
                                                                           next.game_directory);
        !allowed)
      return allowed;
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
  TRY(save_settings_to_disk(defaults));
  TRY(app::game_data_migrate::migrate_game_directory_change(current.game_directory, std::nullopt));
  TRY(ensure_game_data_layout());
  if (desktop.sync_tray)
    desktop.sync_tray(defaults.minimize_to_tray_on_close, defaults.interface_language);
  if (desktop.sync_autostart) desktop.sync_autostart(defaults.autostart_enabled);
  return defaults;
}

}  // namespace services::game::settings
