/*
 * Stores settings.json and a companion file that remembers the game directory, and uses the
 * companion to find the game data again when the settings have lost it. A load reads the settings,
 * looks for instances under the configured root, and takes the companion's directory only if the
 * instances are there instead. A load may also create the companion, but the recovered directory
 * reaches settings.json only through a later save.
 */
#include "services/game/settings/store.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "app/game_data_migrate.hpp"
#include "app/paths.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"

namespace services::game::settings {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kSidecarFile = "game_directory.json";

// The value trimmed, or none when it is absent or blank.
std::optional<std::string> trimmed_non_blank(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view t = infra::text::trim(*value);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

bool settings_text_parses(std::string_view text) {
  return models::settings::read_settings(text).has_value();
}

Settings read_stored_settings() {
  auto dir = app::paths::launcher_data_dir();
  if (!dir) return Settings{};
  // A damaged file (truncated, wrong types, a stray byte) falls back to its backup.
  auto text =
      infra::fs_atomic::read_checked_with_backup(*dir / kSettingsFile, settings_text_parses);
  if (!text) return Settings{};
  auto parsed = models::settings::read_settings(*text);
  return parsed ? std::move(*parsed) : Settings{};
}

// If the settings name no directory, the default root is empty and the companion names
// "/data/games" with instances in it, the result names "/data/games". When neither place shows an
// instance the configured value stays, so a newly chosen empty root is not overruled by another
// empty one.
void recover_game_directory(Settings& settings) {
  const auto configured = trimmed_non_blank(settings.game_directory);
  if (!instances_appear_present(configured)) {
    auto sidecar = load_game_directory_sidecar();
    // Comparing the two first avoids scanning the same folder a second time.
    if (sidecar && configured != sidecar && instances_appear_present(sidecar))
      settings.game_directory = *sidecar;
  }
  // Only an absent or unusable companion is written here. One that names another directory is left
  // alone even if no instances show there now, since its disk may just be unplugged and it is the
  // remaining pointer to the data.
  if (!load_game_directory_sidecar()) {
    if (auto current = trimmed_non_blank(settings.game_directory))
      infra::ignore_failure(save_game_directory_sidecar(current));
  }
}

}  // namespace

Settings load_settings_from_disk() {
  Settings settings = read_stored_settings();
  recover_game_directory(settings);
  return settings;
}

std::expected<void, std::string> save_settings_to_disk(const Settings& settings) {
  auto dir = TRY(app::paths::launcher_data_dir());
  auto written = infra::fs_atomic::write_atomic_keeping_good_backup(
      dir / kSettingsFile, models::settings::write_settings_pretty(settings), settings_text_parses);
  // The companion must not run ahead of the settings: after a failed write it would name a
  // directory that was never saved.
  if (!written) return written;
  // An absent directory is written too and clears the old one. Otherwise a user who goes back to a
  // still empty default root would be sent to the former folder at the next load.
  infra::ignore_failure(save_game_directory_sidecar(settings.game_directory));
  return {};
}

bool instances_appear_present(const std::optional<std::string>& game_directory) {
  auto root = app::game_data_migrate::game_root_from_directory_setting(game_directory);
  if (!root) return false;
  std::error_code ec;
  fs::directory_iterator it(*root / "instances", ec);
  if (ec) return false;
  // When increment fails, the iterator becomes the end iterator, so a listing that breaks off ends
  // the loop and counts as no instance found.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    std::error_code item_ec;
    if (!fs::is_directory(folder, item_ec)) continue;
    // A bare folder is not enough; it needs a config.json or the backup of one, so an instance
    // that has lost its main file still counts.
    const fs::path config = folder / "config.json";
    if (fs::is_regular_file(config, item_ec) ||
        fs::is_regular_file(infra::fs_atomic::backup_path_for(config), item_ec))
      return true;
  }
  return false;
}

std::optional<std::string> load_game_directory_sidecar() {
  auto dir = app::paths::launcher_data_dir();
  if (!dir) return std::nullopt;
  auto text = infra::fs_atomic::read_to_string_with_backup(*dir / kSidecarFile);
  if (!text) return std::nullopt;
  auto parsed = json::read<GameDirectorySidecar>(*text);
  if (!parsed) return std::nullopt;
  return trimmed_non_blank(parsed->game_directory);
}

std::expected<void, std::string> save_game_directory_sidecar(
    const std::optional<std::string>& game_directory) {
  auto dir = TRY(app::paths::launcher_data_dir());
  const GameDirectorySidecar sidecar{trimmed_non_blank(game_directory)};
  // Several first reads may rewrite the companion at once; one writer at a time keeps every
  // write whole.
  static std::mutex write_lock;
  std::lock_guard lock(write_lock);
  return infra::fs_atomic::write_atomic(dir / kSidecarFile, json::write_pretty(sidecar));
}

}  // namespace services::game::settings
