/*
 * Loads and stores the Java settings for the launcher and for single instances. Loading has no
 * error result: it goes from the instance's record to the launcher file, then the legacy file,
 * then defaults. Storing does report errors. The launcher file is replaced as a whole, while an
 * instance's record shares its file with other settings and is therefore read, changed and written
 * back under the instance's hold.
 */
#include "services/game/settings/java.hpp"

#include <system_error>

#include "app/application_id.hpp"
#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "models/profile.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/instance_overrides.hpp"

namespace services::game::settings {
namespace {

namespace fs = std::filesystem;
using models::profile::InstanceSettings;

constexpr const char* kJavaSettingsFile = "java-settings.json";

// Handed to both the checked read and the backup-keeping write, so the two judge a text by the
// same parser.
bool java_settings_text_parses(std::string_view text) {
  return models::java::read_java_settings(text).has_value();
}

}  // namespace

std::optional<fs::path> legacy_java_settings_path() {
  auto folder = app::application_id::config_folder();
  if (!folder) return std::nullopt;
  return *folder / "Quarnel" / kJavaSettingsFile;
}

std::optional<JavaSettings> load_java_settings_from_path(const fs::path& path) {
  auto text = infra::fs_atomic::read_checked_with_backup(path, java_settings_text_parses);
  if (!text) return std::nullopt;
  // The check during the read gives only a yes or no, so the accepted text is parsed again for its
  // value.
  auto parsed = models::java::read_java_settings(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::expected<void, std::string> save_java_settings_to_path(const fs::path& path,
                                                            const JavaSettings& java) {
  return infra::fs_atomic::write_atomic_keeping_good_backup(
      path, models::java::write_java_settings_pretty(java), java_settings_text_parses);
}

JavaSettings load_java_settings() {
  auto dir = app::paths::launcher_data_dir();
  // Without a data folder the legacy file is not consulted either; the defaults are returned at
  // once.
  if (!dir) return JavaSettings{};
  const fs::path launcher_file = *dir / kJavaSettingsFile;
  if (auto current = load_java_settings_from_path(launcher_file)) return std::move(*current);
  auto legacy_path = legacy_java_settings_path();
  if (!legacy_path) return JavaSettings{};
  auto legacy = load_java_settings_from_path(*legacy_path);
  if (!legacy) return JavaSettings{};
  // Copied at every read that finds no usable launcher file; a failed copy changes nothing.
  infra::ignore_failure(save_java_settings_to_path(launcher_file, *legacy));
  // Moved out only now, because the copy above still needed the record.
  return std::move(*legacy);
}

std::expected<void, std::string> save_java_settings(const JavaSettings& java) {
  auto dir = TRY(app::paths::launcher_data_dir());
  return save_java_settings_to_path(dir / kJavaSettingsFile, java);
}

std::expected<void, std::string> set_java_settings(const JavaSettings& java) {
  return save_java_settings(java);
}

JavaSettings get_profile_java_settings(std::string_view id) {
  if (infra::text::trim(id).empty()) return load_java_settings();
  auto instance = read_instance_settings_file(id);
  // The fallback is for the record as a whole: an instance's own Java settings are not filled up
  // field by field from the launcher's.
  if (!instance || !instance->java_settings) return load_java_settings();
  return std::move(*instance->java_settings);
}

std::expected<void, std::string> set_profile_java_settings(std::string_view id,
                                                           const JavaSettings& java) {
  // Held from before the read until after the write. Without it, two writers could both start from
  // the same text, and the later one would drop the key the earlier one had just stored.
  const auto hold = TRY(hold_instance(id));
  auto dir = TRY(existing_instance_dir(id));
  const fs::path file = dir / "settings.json";
  InstanceSettings record;
  // A missing file starts from an empty record, but one that exists and cannot be read or parsed
  // stops the call. Going on would replace the instance's other settings with a record that holds
  // only the Java part.
  if (infra::fs_query::exists(file)) {
    auto text = infra::file_text::read_text(file, infra::file_text::File::state);
    if (!text) return std::unexpected("Ошибка чтения settings.json: " + text.error());
    auto parsed = json::read<InstanceSettings>(*text);
    if (!parsed) return std::unexpected("Ошибка разбора settings.json: " + parsed.error());
    record = std::move(*parsed);
  }
  record.java_settings = java;
  return infra::fs_atomic::write_atomic(file, json::write_pretty(record));
}

}  // namespace services::game::settings
