/*
 * Builds the standard paths under the game root and the launcher's data folder, and finds the
 * folder of an instance. A lookup checks the id, tries the folder of that name, then reads the
 * configs of all the instance folders if need be. The lookup for reading settles for the first
 * match, while the one for changing collects every claimant and refuses when there are two or
 * more.
 */
#include "app/paths.hpp"

#include <optional>
#include <system_error>
#include <vector>

#include "app/game_root_move.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "models/profile.hpp"
#include "platform/folders.hpp"

namespace app::paths {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read and one that does not parse both give none, which lets the caller go
// on to the backup.
std::optional<std::string> config_id_at(const fs::path& path) {
  auto text = infra::file_text::read_text(path, infra::file_text::File::state);
  if (!text) return std::nullopt;
  auto config = json::read<models::profile::InstanceConfig>(*text);
  if (!config) return std::nullopt;
  return std::move(config->id);
}

}  // namespace

std::optional<std::string> instance_folder_id(const fs::path& folder) {
  const fs::path config = folder / "config.json";
  // The backup is asked only when the config yields no id, so a readable config with another id is
  // not overruled by it.
  if (auto id = config_id_at(config)) return id;
  return config_id_at(infra::fs_atomic::backup_path_for(config));
}

std::expected<fs::path, std::string> launcher_data_dir() {
  auto data = platform::data_dir();
  if (!data) return std::unexpected("Не удалось получить папку данных");
  return *data / "Quarnel";
}

fs::path versions_dir(const fs::path& game_root) { return game_root / "versions"; }
fs::path libraries_dir(const fs::path& game_root) { return game_root / "libraries"; }
fs::path instances_root_dir(const fs::path& game_root) { return game_root / "instances"; }
fs::path locks_dir(const fs::path& game_root) { return game_root / ".quarnel-locks"; }

namespace {

// The folders of `root` whose config (or its backup) carries `id`, in listing order; the scan
// ends at the first when `all` is false.
std::expected<std::vector<fs::path>, std::string> folders_claiming(const fs::path& root,
                                                                   std::string_view id, bool all) {
  std::vector<fs::path> found;
  // A game root without an instances folder has no claimants; that is an empty list and not an
  // error.
  if (!infra::fs_query::is_folder(root)) return found;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return std::unexpected("Ошибка чтения папки instances: " + ec.message());
  // On an error increment(ec) makes the iterator equal to the end, so the loop stops and `ec` is
  // looked at after it.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    if (!infra::fs_query::is_folder(folder)) continue;
    const fs::path config = folder / "config.json";
    // Folders with neither file are passed over before anything is read or parsed.
    if (!infra::fs_query::is_file(config) &&
        !infra::fs_query::is_file(infra::fs_atomic::backup_path_for(config)))
      continue;
    if (auto claimed = instance_folder_id(folder); claimed && *claimed == id) {
      found.push_back(folder);
      if (!all) return found;
    }
  }
  if (ec) return std::unexpected("Ошибка чтения entry instances: " + ec.message());
  return found;
}

}  // namespace

std::expected<fs::path, std::string> instance_dir(const fs::path& game_root, std::string_view id) {
  const fs::path root = instances_root_dir(game_root);
  // The id is checked before it is joined to the root, as one like "../x" would lead out of the
  // instances folder.
  TRY(validate_path_component(id));
  const fs::path named = root / std::string(id);
  // The folder's name decides here: no config is read, even if the one inside carries another id.
  if (infra::fs_query::is_folder(named)) return named;
  const auto found = TRY(folders_claiming(root, id, false));
  return found.empty() ? named : found.front();
}

std::expected<fs::path, std::string> instance_dir_to_change(const fs::path& game_root,
                                                            std::string_view id) {
  const fs::path root = instances_root_dir(game_root);
  TRY(validate_path_component(id));
  const fs::path named = root / std::string(id);
  std::vector<fs::path> claiming;
  if (infra::fs_query::is_folder(named)) claiming.push_back(named);
  // A folder named by its own id is found by the scan as well, so it is skipped here and counted
  // once. For id "a", with folders "a" and "b" both carrying it, the list is "a", "b" and the
  // change is refused.
  for (fs::path& folder : TRY(folders_claiming(root, id, true)))
    if (folder != named) claiming.push_back(std::move(folder));
  if (claiming.size() > 1)
    return std::unexpected("Сборку " + std::string(id) +
                           " не изменить: её id указан в двух папках, " + claiming[0].string() +
                           " и " + claiming[1].string() + ". Уберите лишнюю папку вручную.");
  // With no claimant the path returned does not exist, so the caller has to test for the folder
  // itself.
  return claiming.empty() ? named : claiming.front();
}

std::expected<fs::path, std::string> build_preset_icon_path(std::string_view id) {
  auto data = TRY(launcher_data_dir());
  TRY(validate_path_component(id));
  return data / "build_preset_icons" / (std::string(id) + ".png");
}

std::expected<void, std::string> ensure_game_data_layout(const fs::path& game_root) {
  auto data = TRY(launcher_data_dir());
  std::error_code ec;
  // A root that already exists is no error, so this can run again on the same root. It comes
  // before the carrying, which needs a place to move into.
  fs::create_directories(game_root, ec);
  if (ec) return std::unexpected("Не удалось создать папку игры: " + ec.message());
  // Earlier releases kept these directly in the launcher data folder.
  return app::game_root_move::carry_legacy_folders(data, game_root);
}

}  // namespace app::paths
