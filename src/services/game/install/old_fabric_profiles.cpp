/*
 * Walks the versions folder and removes the directories that hold a Fabric loader for one game
 * version, sparing the one named by `keep`. A missing versions folder means there is nothing to
 * remove; a folder that cannot be listed or removed ends the call with an error.
 */
#include "services/game/install/old_fabric_profiles.hpp"

#include "app/paths.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/version_remove/removal.hpp"
#include "services/game/versions/folder_listing.hpp"
#include "services/game/versions/loader_profiles.hpp"

namespace services::game::install {

std::expected<void, std::string> remove_other_fabric_profiles(std::string_view game_version,
                                                              std::string_view keep) {
  auto folder = app::paths::versions_dir();
  if (!folder) return std::unexpected(folder.error());
  if (!path_present(*folder)) return {};
  auto entries = versions::list_versions_folder(*folder);
  if (!entries) return std::unexpected(entries.error());
  // The leading dash makes the whole version match: 1.8 does not match a name ending in "-21.8".
  const std::string suffix = "-" + std::string(game_version);
  for (const versions::FolderEntry& entry : *entries) {
    if (!entry.is_directory || entry.name == keep) continue;
    bool remove =
        entry.name && entry.name->starts_with("fabric-loader-") && entry.name->ends_with(suffix);
    // Catches renamed folders through their profile; one whose profile cannot be read stays.
    if (!remove) {
      auto profile = versions::try_read_fabric_profile(entry.path / "profile.json");
      remove = profile && profile->id.starts_with("fabric-loader-") &&
               profile->inheritsFrom == game_version;
    }
    if (remove) {
      if (auto removed = version_remove::remove_dir_if_exists(entry.path); !removed) return removed;
    }
  }
  return {};
}

}  // namespace services::game::install
