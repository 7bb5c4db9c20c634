/*
 * Names, finds and describes the backup archives of an instance. An archive's id is its file name
 * without the last extension, and both the description and the lookup rest on that. Descriptions
 * combine what the file system reports with the profile name from the manifest inside the ZIP. The
 * lookup checks both ids before it builds a path from them, then tries the direct name and after
 * that scans the folder.
 */
#include "services/game/profile_backups/backup_files.hpp"

#include <sys/stat.h>

#include <ctime>
#include <system_error>

#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_reader.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profile_backups {

namespace fs = std::filesystem;

bool is_plain_name(std::string_view id) {
  return app::paths::validate_path_component(id).has_value();
}

std::expected<fs::path, std::string> profile_backups_dir(std::string_view profile_id) {
  return TRY(services::game::settings::game_root_dir()) / "backups" / std::string(profile_id);
}

// 86400 gives "1970-01-02_00-00-00". The fields have fixed width and run from year to second, so
// ids sort by time as plain text; two calls within one second give the same id.
std::string format_backup_id(std::uint64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d_%H-%M-%S", &utc);
  return buf;
}

bool should_skip_entry(std::string_view relative_path) {
  // Only the first component counts: "logs/latest.log" gives "logs" and is skipped,
  // "config/logs/a.txt" gives "config" and stays. Without a separator the whole path is compared.
  const std::string_view first = relative_path.substr(0, relative_path.find_first_of("/\\"));
  for (std::string_view skipped : {"logs", "cache", ".cache", "crash-reports"})
    if (infra::text::equals_ascii_ci(first, skipped)) return true;
  return false;
}

std::expected<models::profile::InstanceConfig, std::string> load_instance_config(
    const fs::path& instance_folder) {
  auto text =
      infra::file_text::read_text(instance_folder / "config.json", infra::file_text::File::state);
  if (!text) return std::unexpected("Не удалось прочитать config.json: " + text.error());
  auto config = json::read<models::profile::InstanceConfig>(*text);
  if (!config) return std::unexpected("Ошибка разбора config.json: " + config.error());
  return std::move(*config);
}

namespace {

std::string stem_text(const fs::path& file) { return infra::utf8::to_lossy(file.stem().string()); }

// Every failure (no ZIP, no manifest, bad JSON) gives an empty name, so an archive without a
// readable manifest can still be described.
std::string manifest_profile_name(const fs::path& file) {
  auto reader = infra::ZipReader::open(file);
  if (!reader) return "";
  auto text = reader->find_and_read(kManifestEntry, kMaxDocumentBytes);
  if (!text || !*text) return "";
  auto manifest = json::read<BackupManifest>(**text);
  return manifest ? manifest->profile_name : "";
}

}  // namespace

std::optional<ProfileBackupInfo> backup_info_from_path(std::string_view profile_id,
                                                       const fs::path& file) {
  struct stat st {};
  // stat follows links, so a link to a regular file is accepted. The created_at below is the
  // file's modification time, not the manifest's value, and a time before 1970 becomes 0.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !file.has_filename())
    return std::nullopt;
  return ProfileBackupInfo{
      .id = stem_text(file),
      .profile_id = std::string(profile_id),
      .created_at = st.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(st.st_mtim.tv_sec) : 0,
      .size_bytes = static_cast<std::uint64_t>(st.st_size),
      .path = infra::utf8::to_lossy(file.string()),
      .profile_name = manifest_profile_name(file)};
}

std::expected<fs::path, std::string> find_backup(std::string_view profile_id,
                                                 std::string_view backup_id) {
  // Both ids become path components, so a separator or ".." must be refused before the join.
  if (!is_plain_name(profile_id) || !is_plain_name(backup_id))
    return std::unexpected("Бэкап не найден");
  const fs::path folder = TRY(profile_backups_dir(profile_id));
  const fs::path direct = folder / (std::string(backup_id) + ".zip");
  std::error_code ec;
  if (fs::is_regular_file(direct, ec)) return direct;
  // An instance with no backup folder yet gets the same "not found" answer instead of the
  // iterator's system error.
  if (!fs::exists(folder, ec)) return std::unexpected("Бэкап не найден");
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(ec.message());
  // A failed increment makes the iterator equal to end, so the loop stops; the check of ec after
  // it tells a read error from a search without a match.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    const std::string stem = it->path().stem().string();
    if (infra::utf8::is_valid(stem) && stem == backup_id) return it->path();
  }
  if (ec) return std::unexpected(ec.message());
  return std::unexpected("Бэкап не найден");
}

}  // namespace services::game::profile_backups
