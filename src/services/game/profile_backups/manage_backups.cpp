/*
 * Works on an instance's backup folder straight from disk: lists it, deletes one file from it or
 * shows it, with no state kept between calls. Listing and opening build the folder's path from the
 * profile id, so both check the id with is_plain_name first; deletion leaves finding the file to
 * find_backup.
 */
#include "services/game/profile_backups/manage_backups.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "infra/owned_file.hpp"
#include "infra/try.hpp"

namespace services::game::profile_backups {

namespace fs = std::filesystem;

std::expected<std::vector<ProfileBackupInfo>, std::string> list_profile_backups(
    std::string_view profile_id) {
  std::vector<ProfileBackupInfo> out;
  // An id that is not a plain name gives an empty list here, not an error as in
  // open_profile_backups_folder.
  if (!is_plain_name(profile_id)) return out;
  const fs::path folder = TRY(profile_backups_dir(profile_id));
  std::error_code ec;
  if (!fs::exists(folder, ec)) return out;
  // A backup killed while it was written left its partial file here; one being written is held.
  infra::remove_abandoned_partial_files_in(folder);
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected("Ошибка чтения бэкапов: " + ec.message());
  // A failed increment makes the iterator equal to end, so the loop stops and ec keeps the reason
  // for the check after it.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (it->path().extension() != ".zip") continue;
    // A zip that yields no info is left out and does not fail the list.
    if (auto info = backup_info_from_path(profile_id, it->path())) out.push_back(std::move(*info));
  }
  if (ec) return std::unexpected("Ошибка чтения entry: " + ec.message());
  std::ranges::sort(out, [](const ProfileBackupInfo& a, const ProfileBackupInfo& b) {
    if (a.created_at != b.created_at) return a.created_at > b.created_at;
    return a.id > b.id;
  });
  return out;
}

std::expected<void, std::string> delete_profile_backup(std::string_view profile_id,
                                                       std::string_view backup_id) {
  const fs::path file = TRY(find_backup(profile_id, backup_id));
  std::error_code ec;
  // A file that has gone since it was found is no error to fs::remove, so the deletion still
  // succeeds.
  fs::remove(file, ec);
  if (ec) return std::unexpected("Не удалось удалить бэкап: " + ec.message());
  return {};
}

std::expected<void, std::string> open_profile_backups_folder(platform::Opener& opener,
                                                             std::string_view profile_id) {
  if (!is_plain_name(profile_id)) return std::unexpected("Папка сборки не найдена");
  const fs::path folder = TRY(profile_backups_dir(profile_id));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку бэкапов: " + ec.message());
  if (auto opened = opener.open(folder); !opened)
    return std::unexpected("Не удалось открыть папку бэкапов: " + opened.error());
  return {};
}

}  // namespace services::game::profile_backups
