/*
 * Judges from the files on disk whether a version is installed, stopped halfway or absent.
 * mark_unfinished and clear_unfinished bracket an installation, and install_state weighs the mark
 * first, then the record, then a client jar in the game root. list_unfinished_versions finds the
 * same unfinished ids by scanning both folders, and refuse_unfinished turns that verdict into an
 * error. No state is kept between calls, so the files alone carry it.
 */
#include "services/game/versions/install_state.hpp"

#include <set>
#include <system_error>

#include "app/path_component.hpp"
#include "infra/fill.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/versions/folder_listing.hpp"

namespace services::game::versions {
namespace {

namespace fs = std::filesystem;

// The record an installation of the folder's version writes last: its JSON or a loader profile.
bool has_record(const fs::path& folder, std::string_view name) {
  return infra::fs_query::exists(folder / "profile.json") ||
         infra::fs_query::exists(folder / (std::string(name) + ".json"));
}

// The presence of the mark is what counts; it is written empty and its content is not read here.
bool has_mark(const fs::path& folder) {
  return infra::fs_query::anything_at(folder / UNFINISHED_MARK);
}

}  // namespace

InstallState install_state(const fs::path& game_root, const fs::path& versions,
                           std::string_view id) {
  const fs::path folder = versions / std::string(id);
  // The mark outranks the record: a folder holding both its JSON and the mark is still unfinished,
  // because an installer may write the JSON and fail afterwards.
  if (has_mark(folder)) return InstallState::unfinished;
  if (has_record(folder, id)) return InstallState::finished;
  // The jar is looked for in the game root, not in the version folder: for id "1.20.1" that is
  // "1.20.1.jar" beside the other game files.
  if (infra::fs_query::is_file(game_root / (std::string(id) + ".jar")))
    return InstallState::unfinished;
  return InstallState::absent;
}

std::expected<void, std::string> mark_unfinished(const fs::path& versions, std::string_view id) {
  // The id becomes part of a path that is about to be created, so it is checked before the disk is
  // touched.
  TRY(app::paths::validate_path_component(id));
  const fs::path folder = versions / std::string(id);
  std::error_code ec;
  // An existing folder is no error here, so an interrupted installation can be marked again.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(infra::fill("Не удалось создать папку версии: {}", ec.message()));
  if (auto written = infra::fs_atomic::replace_whole(folder / UNFINISHED_MARK, ""); !written)
    return std::unexpected("Не удалось отметить начало установки: " + written.error());
  return {};
}

std::expected<void, std::string> clear_unfinished(const fs::path& versions, std::string_view id) {
  const fs::path mark = versions / std::string(id) / UNFINISHED_MARK;
  std::error_code ec;
  // Removing a file that is not there leaves `ec` clear, which is why a missing mark counts as
  // success.
  fs::remove(mark, ec);
  if (ec)
    return std::unexpected(infra::fill("Не удалось снять отметку незавершённой установки {}: {}",
                                       mark.string(), ec.message()));
  return {};
}

std::expected<std::vector<std::string>, std::string> list_unfinished_versions() {
  auto root = TRY(services::game::settings::game_root_dir());
  auto versions = TRY(services::game::settings::versions_dir());
  // Both scans feed one set, so an id with a mark and a lone jar appears once, and the result
  // comes out sorted.
  std::set<std::string> ids;
  if (infra::fs_query::exists(versions)) {
    for (const FolderEntry& entry : TRY(list_versions_folder(versions)))
      if (entry.is_directory && entry.name && !entry.name->empty() && has_mark(entry.path))
        ids.insert(*entry.name);
  }
  if (infra::fs_query::exists(root)) {
    for (const FolderEntry& entry : TRY(list_folder(root, "Ошибка чтения папки игры: "))) {
      if (!entry.name || !entry.name->ends_with(".jar") || !infra::fs_query::is_file(entry.path))
        continue;
      // Cuts the four characters of ".jar": "1.20.1.jar" gives "1.20.1". A file named just ".jar"
      // gives an empty id, which is skipped below.
      const std::string id = entry.name->substr(0, entry.name->size() - 4);
      // A version with a record needs no second look at its mark, since the folder scan above has
      // already added it if marked.
      if (!id.empty() && !has_record(versions / id, id)) ids.insert(id);
    }
  }
  return std::vector<std::string>(ids.begin(), ids.end());
}

std::expected<void, std::string> refuse_unfinished(const fs::path& game_root,
                                                   const fs::path& versions, std::string_view id) {
  if (install_state(game_root, versions, id) != InstallState::unfinished) return {};
  return std::unexpected(infra::fill(
      "Установка версии {} не завершена: не все её файлы скачаны. Сначала доустановите версию.",
      id));
}

}  // namespace services::game::versions
