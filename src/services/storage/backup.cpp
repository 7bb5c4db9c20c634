/*
 * Exports the launcher's settings to one JSON file and imports them again. An import runs in a
 * fixed order: the text is read, parsed as a full backup or as a bare settings object, normalised,
 * saved in two parts, and then passed to the desktop hooks. The sidebar order is not saved here;
 * it travels back to the caller inside the returned backup.
 */
#include "services/storage/backup.hpp"

#include <chrono>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/settings/java.hpp"
#include "services/game/settings/store.hpp"
#include "services/themes/themes.hpp"

namespace services::storage::backup {

namespace fs = std::filesystem;
namespace settings = services::game::settings;
using models::settings::Settings;

namespace {

constexpr std::string_view UNRECOGNISED = "Файл импорта не распознан (ожидался JSON настроек): ";

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives a negative count, which the unsigned cast would turn into a huge
  // time.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// A bare object counts as settings only when it names at least one settings key: "{}" or some
// other JSON file would otherwise reset every setting to its default.
bool names_a_settings_key(std::string_view text) {
  const auto value = json::parse_value(text);
  if (!value || !value->is_object()) return false;
  bool found = false;
  // Tries the key of each field in Settings::json_fields(), so a new field there is covered
  // without a change here. Once one key is found, `found ||` skips the remaining lookups.
  std::apply([&](const auto&... f) { ((found = found || value->contains(f.key)), ...); },
             Settings::json_fields());
  return found;
}

std::expected<LauncherSettingsBackupV1, std::string> parse_backup(std::string_view text) {
  // The full format is tried first. Its error is dropped when it does not fit, so the message the
  // user sees comes from the bare settings read.
  if (auto backup = json::read<LauncherSettingsBackupV1>(text)) return std::move(*backup);
  auto bare = json::read<Settings>(text);
  if (!bare) return std::unexpected(std::string(UNRECOGNISED) + bare.error());
  if (!names_a_settings_key(text))
    return std::unexpected(std::string(UNRECOGNISED) + "в файле нет ни одного ключа настроек");
  LauncherSettingsBackupV1 backup;
  backup.settings = std::move(*bare);
  // A bare settings file carries no Java settings. Loading the current ones means the import saves
  // the same values back instead of defaults.
  backup.java_settings = settings::load_java_settings();
  return backup;
}

void normalise(LauncherSettingsBackupV1& backup) {
  Settings& s = backup.settings;
  if (infra::text::trim(s.interface_language).empty()) s.interface_language = "ru";
  if (infra::text::trim(s.background_accent_color).empty()) s.background_accent_color = "#0b1530";
  if (s.custom_theme_id) {
    const std::string id(infra::text::trim(*s.custom_theme_id));
    // The theme may not be installed on this machine. An id that is blank or has no theme here is
    // cleared, and a known one is kept in its trimmed form.
    s.custom_theme_id =
        !id.empty() && themes::theme_exists(id) ? std::optional<std::string>(id) : std::nullopt;
  }
  // The game folder is this machine's: a backup's names a folder of the machine that made it,
  // and switching to it would hide every instance and version here (a move is set_settings').
  s.game_directory = settings::load_settings_from_disk().game_directory;
  auto& java_path = backup.java_settings.java_path;
  if (java_path && infra::text::trim(*java_path).empty()) java_path.reset();
}

}  // namespace

std::expected<std::string, std::string> export_launcher_settings_backup(
    const std::string& path, const std::optional<std::vector<std::string>>& sidebar_order) {
  const fs::path target(path);
  std::error_code ec;
  // A bare file name such as "backup.json" has no parent, and there is no folder to create for it.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку для экспорта: " + ec.message());
  const LauncherSettingsBackupV1 backup{1, now_ms(), settings::load_settings_from_disk(),
                                        settings::load_java_settings(), sidebar_order};
  // Written whole and renamed, so a failed export never leaves a torn file at the user's path.
  if (auto written = infra::fs_atomic::replace_whole(target, json::write_pretty(backup)); !written)
    return std::unexpected("Не удалось записать файл экспорта: " + written.error());
  return path;
}

std::expected<LauncherSettingsBackupV1, std::string> import_launcher_settings_backup(
    const game::settings::DesktopSync& desktop, const fs::path& path) {
  const auto text = infra::file_text::read_text(path, infra::file_text::File::settings_backup);
  if (!text) return std::unexpected("Не удалось прочитать файл импорта: " + text.error());
  LauncherSettingsBackupV1 backup = TRY(parse_backup(*text));
  normalise(backup);
  // The launcher settings are saved first, and a failure here ends the import before the Java
  // settings or the desktop hooks are touched.
  TRY(settings::save_settings_to_disk(backup.settings));
  TRY(settings::save_java_settings(backup.java_settings));
  // Either hook may be unset, and calling an empty std::function would throw. Both run after the
  // saves, with the normalised values.
  if (desktop.sync_tray)
    desktop.sync_tray(backup.settings.minimize_to_tray_on_close,
                      backup.settings.interface_language);
  if (desktop.sync_autostart) desktop.sync_autostart(backup.settings.autostart_enabled);
  // The answer is stamped with this format and the time of the import, whatever the file said.
  backup.format_version = 1;
  backup.exported_at_ms = now_ms();
  return backup;
}

}  // namespace services::storage::backup
