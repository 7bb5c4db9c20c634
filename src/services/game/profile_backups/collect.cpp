/*
 * Gathers the regular files below an instance folder, with their sizes, for a backup. Walk::folder
 * lists a directory and hands each path to Walk::entry, which records a file or calls folder again
 * for a subdirectory. Both share the chain of open folders, and the first error ends the whole
 * walk.
 */
#include "services/game/profile_backups/collect.hpp"

#include <algorithm>
#include <system_error>

#include "infra/folder_id.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profile_backups/backup_files.hpp"

namespace services::game::profile_backups {

namespace fs = std::filesystem;

namespace {

struct Walk {
  const fs::path& root;
  std::optional<infra::FolderId> excluded;
  // Folders from the root down to the current one, by identity and not by path. Only ancestors are
  // refused, so a folder reached through two separate links is collected twice.
  std::vector<infra::FolderId> chain;
  std::vector<CollectedFile> files;

  std::expected<void, std::string> folder(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::unexpected("Ошибка чтения " + dir.string() + ": " + ec.message());
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      if (auto done = entry(it->path()); !done) return done;
    }
    if (ec) return std::unexpected("Ошибка чтения entry: " + ec.message());
    return {};
  }

  std::expected<void, std::string> entry(const fs::path& path) {
    const fs::path rel = path.lexically_relative(root);
    if (rel.empty()) return std::unexpected("Ошибка пути");
    std::string relative = infra::utf8::to_lossy(rel.generic_string());
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (should_skip_entry(relative)) return {};

    std::error_code ec;
    // Follows links; a dangling one is neither directory nor regular file and is passed over
    // without an error.
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status)) {
      const auto id = infra::folder_id(path);
      if (!id || std::ranges::find(chain, *id) != chain.end() || id == excluded) return {};
      chain.push_back(*id);
      // The result is held until the pop, so the chain is restored on failure too.
      auto done = folder(path);
      chain.pop_back();
      return done;
    }
    if (fs::is_regular_file(status) && !infra::is_temporary_file_name(path.filename().native())) {
      const auto size = fs::file_size(path, ec);
      if (ec) return std::unexpected("Ошибка metadata " + path.string() + ": " + ec.message());
      files.push_back({path, std::move(relative), size});
    }
    return {};
  }
};

}  // namespace

std::expected<std::vector<CollectedFile>, std::string> collect_files(
    const fs::path& instance_folder, const std::optional<fs::path>& exclude) {
  Walk walk{instance_folder, exclude ? infra::folder_id(*exclude) : std::nullopt, {}, {}};
  // The root goes in first, so that a link back to it is not entered.
  if (auto id = infra::folder_id(instance_folder)) walk.chain.push_back(*id);
  TRY(walk.folder(instance_folder));
  return std::move(walk.files);
}

}  // namespace services::game::profile_backups
