/*
 * Reads the version folders and answers two questions: which ids are fully installed, and which
 * folders are custom versions. Both walk the same listing, passing over plain files and entries
 * without a name. The first leaves the verdict to install_state, while the second weighs the
 * folder's name, its JSON, a loader profile and the ".custom" marker itself. A missing versions
 * folder gives an empty list, not an error.
 */
#include "services/game/versions/installed_versions.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/versions/folder_listing.hpp"
#include "services/game/versions/install_state.hpp"

namespace services::game::versions {
namespace {

namespace fs = std::filesystem;

// Whole seconds of the file's modification time as text; empty when unreadable or before 1970.
std::string modification_seconds(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return {};
  return std::to_string(st.st_mtim.tv_sec);
}

}  // namespace

// The hyphens on both sides matter: "1.20.1-forge-47.2.0" matches, while a custom folder named
// "my-forge" does not. "-neoforge-" needs its own test because "-forge-" does not occur inside it.
bool is_loader_like(std::string_view name) {
  return name.find("-forge-") != std::string_view::npos ||
         name.find("-neoforge-") != std::string_view::npos || name.starts_with("fabric-loader-") ||
         name.starts_with("quilt-loader-");
}

std::expected<std::vector<std::string>, std::string> list_installed_versions() {
  auto root = TRY(services::game::settings::game_root_dir());
  auto versions = TRY(services::game::settings::versions_dir());

  // A client jar in the game root is fetched first: alone it is an installation stopped on the
  // way, which the play screen offers to finish instead of playing.
  std::vector<std::string> ids;
  if (infra::fs_query::exists(versions)) {
    auto entries = TRY(list_versions_folder(versions));
    for (const FolderEntry& entry : entries) {
      if (!entry.is_directory || !entry.name || entry.name->empty()) continue;
      if (install_state(root, versions, *entry.name) == InstallState::finished)
        ids.push_back(*entry.name);
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::expected<std::vector<VersionSummary>, std::string> read_custom_version_summaries(
    const std::set<std::string, std::less<>>& known) {
  auto versions = TRY(services::game::settings::versions_dir());
  std::vector<VersionSummary> out;
  if (!infra::fs_query::exists(versions)) return out;
  auto entries = TRY(list_versions_folder(versions));
  for (const FolderEntry& entry : entries) {
    if (!entry.is_directory || !entry.name || entry.name->empty() || is_loader_like(*entry.name))
      continue;
    const std::string& name = *entry.name;
    const fs::path json_file = entry.path / (name + ".json");
    // The folder must hold the JSON named after itself. One with a profile.json belongs to a
    // loader and is left out even when its name does not show it.
    if (!infra::fs_query::exists(json_file) || infra::fs_query::exists(entry.path / "profile.json"))
      continue;
    // The marker outranks `known`: a marked folder "1.20.1" is custom although the manifest has
    // that id, while an unmarked one is an ordinary installation and is skipped.
    if (!infra::fs_query::exists(entry.path / ".custom") && known.contains(name)) continue;
    // The date is that of the JSON file on disk, not one read from inside it.
    out.push_back({name, "custom", "", modification_seconds(json_file)});
  }
  // Ids are compared as text, so "1.9" comes before "1.20", as '9' is greater than '2'.
  std::stable_sort(out.begin(), out.end(),
                   [](const VersionSummary& a, const VersionSummary& b) { return a.id > b.id; });
  return out;
}

}  // namespace services::game::versions
