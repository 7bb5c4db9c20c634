/*
 * Converts the settings backup record from and to JSON text through the generic json::read and
 * json::write_pretty.
 */
#include "models/export.hpp"

namespace models::export_ {

std::expected<LauncherSettingsBackupV1, std::string> read_settings_backup(std::string_view text) {
  return json::read<LauncherSettingsBackupV1>(text);
}

std::string write_settings_backup_pretty(const LauncherSettingsBackupV1& b) {
  return json::write_pretty(b);
}

}  // namespace models::export_
