/*
 * Deletes the files of a game version or a Forge-family loader, given ids that have to be single
 * path components. Each removal works out its paths first and deletes second, so a refused id or
 * an unavailable game root leaves everything in place. No locks are taken here; holding the
 * versions is up to the caller.
 */
#include "services/game/version_remove/removal.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/debug_form.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/versions/folder_listing.hpp"

namespace services::game::version_remove {
namespace {

namespace fs = std::filesystem;

std::string removal_failed(const fs::path& path, const std::error_code& ec) {
  return "Не удалось удалить " + infra::debug_form::debug_quoted(path.string()) + ": " +
         ec.message();
}

// <folder>/<name> for a name that must be one plain path component.
std::expected<fs::path, std::string> named_under(std::expected<fs::path, std::string> folder,
                                                 std::string_view name) {
  if (!folder) return folder;
  TRY(app::paths::validate_path_component(name));
  return *folder / std::string(name);
}

}  // namespace

// The status is that of the link itself, so a link whose target is gone is still found and
// removed.
std::expected<void, std::string> remove_dir_if_exists(const fs::path& path) {
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found || ec) return {};
  fs::remove_all(path, ec);
  if (ec) return std::unexpected(removal_failed(path, ec));
  return {};
}

// The folder goes before the jar, and a failure there leaves the jar untouched. The id was checked
// while the folder path was built, so the jar name can use it as it is.
std::expected<void, std::string> remove_game_version_files(std::string_view game_id) {
  auto folder = TRY(named_under(services::game::settings::versions_dir(), game_id));
  auto root = TRY(services::game::settings::game_root_dir());
  if (auto removed = remove_dir_if_exists(folder); !removed) return removed;
  const fs::path jar = root / (std::string(game_id) + ".jar");
  if (infra::fs_query::is_file(jar)) {
    std::error_code ec;
    fs::remove(jar, ec);
    if (ec) return std::unexpected(removal_failed(jar, ec));
  }
  return {};
}

// A failure on the versions folder stops before the installer folder; a repeated call passes over
// whatever is already gone.
std::expected<void, std::string> remove_forge_loader(std::string_view loader_id) {
  auto folder = TRY(named_under(services::game::settings::versions_dir(), loader_id));
  auto root = TRY(services::game::settings::game_root_dir());
  if (auto removed = remove_dir_if_exists(folder); !removed) return removed;
  return remove_dir_if_exists(root / "forge_installers" / std::string(loader_id));
}

// The description file decides, so a folder left without it does not count as an installed loader.
std::expected<bool, std::string> forge_loader_dir_exists(std::string_view loader_id) {
  auto folder = TRY(named_under(services::game::settings::versions_dir(), loader_id));
  return infra::fs_query::is_file(folder / (std::string(loader_id) + ".json"));
}

}  // namespace services::game::version_remove
