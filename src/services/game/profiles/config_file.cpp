/*
 * Leads from an instance id to its folder, and from the folder to the record in config.json.
 * find_instance_dir lets only plain ids through to the settings lookup, and
 * existing_instance_folder adds the test that the directory is there. read_instance_config tries
 * the primary file, then the backup, and restores the primary from a good backup, so a read may
 * write to disk.
 */
#include "services/game/profiles/config_file.hpp"

#include <chrono>
#include <system_error>

#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
using models::profile::InstanceConfig;

bool is_plain_instance_id(std::string_view id) {
  // A backslash is legal in a file name on this system, but an id such as "a\b" is refused before
  // the general check.
  if (id.find('\\') != std::string_view::npos) return false;
  return app::paths::validate_path_component(id).has_value();
}

std::expected<std::optional<fs::path>, std::string> find_instance_dir(std::string_view id,
                                                                      Lookup lookup) {
  // An empty result, not an error, so that each caller can word its own refusal.
  if (!is_plain_instance_id(id)) return std::optional<fs::path>{};
  auto dir = TRY(lookup == Lookup::to_change ? services::game::settings::instance_dir_to_change(id)
                                             : services::game::settings::instance_dir(id));
  return std::optional<fs::path>(std::move(dir));
}

std::expected<fs::path, std::string> existing_instance_folder(std::string_view id, Lookup lookup) {
  auto dir = TRY(find_instance_dir(id, lookup));
  std::error_code ec;
  // The first test guards the dereference in the second. A path that cannot be looked at makes
  // is_directory false and is reported as not found too.
  if (!dir || !fs::is_directory(*dir, ec))
    return std::unexpected(std::string(app::paths::INSTANCE_NOT_FOUND));
  return std::move(*dir);
}

bool has_instance_config(const fs::path& folder) {
  const fs::path config = folder / "config.json";
  // A backup alone is enough, because read_instance_config can rebuild the primary from it.
  return infra::fs_query::exists(config) ||
         infra::fs_query::exists(infra::fs_atomic::backup_path_for(config));
}

std::expected<InstanceConfig, std::string> read_instance_config(const fs::path& config_path) {
  // Only chooses the error text when the backup cannot be read either. A blank or unreadable
  // primary leaves it false and is reported as a missing file.
  bool primary_was_invalid_json = false;
  if (auto text = infra::file_text::read_text(config_path, infra::file_text::File::state);
      text && !infra::utf8::is_blank(*text)) {
    if (auto parsed = json::read<InstanceConfig>(*text)) return std::move(*parsed);
    primary_was_invalid_json = true;
  }

  const fs::path backup = infra::fs_atomic::backup_path_for(config_path);
  auto backup_text = infra::file_text::read_text(backup, infra::file_text::File::state);
  if (!backup_text) {
    if (primary_was_invalid_json)
      return std::unexpected("Ошибка разбора config.json " + config_path.string() +
                             ": невалидный JSON (backup: " + backup_text.error() + ")");
    return std::unexpected("Не удалось прочитать config.json " + config_path.string() +
                           ": отсутствует файл и backup (" + backup_text.error() + ")");
  }
  auto parsed = json::read<InstanceConfig>(*backup_text);
  if (!parsed)
    return std::unexpected("Ошибка разбора config.json backup " + backup.string() + ": " +
                           parsed.error());
  // Repair the primary from the backup; a failure here is retried by the next read.
  infra::ignore_failure(infra::fs_atomic::write_atomic(config_path, json::write_pretty(*parsed)));
  return std::move(*parsed);
}

std::expected<void, std::string> write_instance_config(const fs::path& config_path,
                                                       const InstanceConfig& config) {
  // The record writer cannot fail (invalid text is replaced), so there is no serialisation error.
  return infra::fs_atomic::write_atomic(config_path, json::write_pretty(config));
}

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // The cast drops the fraction, so 12.9 s gives 12. A negative count would become a huge number
  // as unsigned, hence the clamp.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

}  // namespace services::game::profiles
