/*
 * Lists the versions folder afresh on each search or sweep and picks out loader profiles by the id
 * and parent in their profile.json. The screen's path is a listing followed by a removal of the
 * listed folders, which takes no locks itself and relies on the caller's holds. The sweep before a
 * Fabric install finds its own folders, also by name alone, and locks each one just before
 * deleting it.
 */
#include "services/game/version_remove/installed_profiles.hpp"

#include <algorithm>
#include <cstdio>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/version_remove/removal.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/versions/folder_listing.hpp"

namespace services::game::version_remove {
namespace {

namespace fs = std::filesystem;
using versions::FolderEntry;

// With the prefix "fabric-loader-" and game id "1.20.1", "fabric-loader-0.15.7-1.20.1" gives
// "0.15.7". An id of another shape is returned whole, so the entry still has something to show.
std::string loader_version_of(std::string_view profile_id, std::string_view prefix,
                              std::string_view game_id) {
  const std::string suffix = "-" + std::string(game_id);
  // The length test keeps prefix and suffix from sharing a hyphen: "fabric-loader-1.20.1" has 20
  // bytes against 14 + 7, and the subtraction below would wrap around.
  if (profile_id.size() >= prefix.size() + suffix.size() && profile_id.starts_with(prefix) &&
      profile_id.ends_with(suffix))
    return std::string(
        profile_id.substr(prefix.size(), profile_id.size() - prefix.size() - suffix.size()));
  return std::string(profile_id);
}

void report_damaged_profile(const fs::path& file) {
  std::fprintf(stderr, "[Versions] Пропущен повреждённый profile.json: %s\n", file.c_str());
}

}  // namespace

std::expected<std::vector<LoaderProfileEntry>, std::string> find_mod_loader_profiles(
    std::string_view game_id, LoaderKind kind) {
  auto folder = TRY(services::game::settings::versions_dir());
  std::vector<LoaderProfileEntry> out;
  if (!infra::fs_query::exists(folder)) return out;
  auto entries = TRY(versions::list_versions_folder(folder));
  const std::string_view prefix = versions::loader_profile_prefix(kind);
  for (const FolderEntry& entry : entries) {
    if (!entry.is_directory) continue;
    const fs::path file = entry.path / "profile.json";
    if (!infra::fs_query::exists(file)) continue;
    auto profile = versions::try_read_fabric_profile(file);
    if (!profile) {
      report_damaged_profile(file);
      continue;
    }
    // The parent decides the game version, not the id's ending; an entry without a name is passed
    // over because removal needs the folder's name.
    if (!profile->id.starts_with(prefix) || profile->inheritsFrom != game_id || !entry.name)
      continue;
    out.push_back({*entry.name, loader_version_of(profile->id, prefix, game_id)});
  }
  // Bytes are compared, not numbers, so "0.9.0" comes before "0.15.7"; equal versions keep their
  // listing order.
  std::stable_sort(out.begin(), out.end(),
                   [](const LoaderProfileEntry& a, const LoaderProfileEntry& b) {
                     return a.loader_version > b.loader_version;
                   });
  return out;
}

std::expected<void, std::string> remove_mod_loader_profiles(
    const std::vector<LoaderProfileEntry>& profiles) {
  // The folder is looked up again, so the listed names fit only if the game root has not moved
  // since the listing.
  auto folder = TRY(services::game::settings::versions_dir());
  for (const LoaderProfileEntry& entry : profiles)
    if (auto removed = remove_dir_if_exists(folder / entry.folder); !removed) return removed;
  return {};
}

std::expected<void, std::string> remove_fabric_profiles_for_game_version(std::string_view game_id,
                                                                         std::string_view keep) {
  auto folder = TRY(services::game::settings::versions_dir());
  if (!infra::fs_query::exists(folder)) return {};
  auto entries = TRY(versions::list_versions_folder(folder));
  const std::string suffix = "-" + std::string(game_id);
  for (const FolderEntry& entry : entries) {
    if (!entry.is_directory || (!keep.empty() && entry.name == keep)) continue;
    // A matching name is enough, which also catches folders whose profile.json is missing or
    // damaged; the profile is read only for folders named otherwise.
    bool remove =
        entry.name && entry.name->starts_with("fabric-loader-") && entry.name->ends_with(suffix);
    if (!remove) {
      auto profile = versions::try_read_fabric_profile(entry.path / "profile.json");
      remove =
          profile && profile->id.starts_with("fabric-loader-") && profile->inheritsFrom == game_id;
    }
    if (!remove) continue;
    // A profile that an installation holds is being written, one that a game holds is played:
    // it stays, whole. A hold that cannot be taken at all is the sweep's failure. The game root
    // is held already by the installation that sweeps, so no move can be waited for here.
    auto held = TRY(
        hold_for_removal_unless_busy({entry.path.filename().string()},
                                     infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
    if (!held) continue;
    // The hold lasts until the end of this pass of the loop, so the folder is deleted under its
    // locks.
    if (auto removed = remove_dir_if_exists(entry.path); !removed) return removed;
  }
  return {};
}

}  // namespace services::game::version_remove
