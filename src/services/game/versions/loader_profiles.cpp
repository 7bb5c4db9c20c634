/*
 * Finds installed Fabric and Quilt profiles by reading profile.json in each version folder.
 * profiles_of_kind collects the readable profiles of one kind, and the lookups and lists below
 * filter that result by game version, loader version and, for Fabric, the legacy check. Fabric
 * candidates are ranked to pick the newest loader, while Quilt takes the first match. Each call
 * scans the disk afresh. A folder with an unreadable profile is passed over, but a failure to list
 * the folders ends the call with an error.
 */
#include "services/game/versions/loader_profiles.hpp"

#include <algorithm>
#include <set>

#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/versions/folder_listing.hpp"

namespace services::game::versions {
namespace {

namespace fs = std::filesystem;

// The folder name and the id inside the profile are kept apart because they may differ: matching
// looks at the id, while callers are given the folder.
struct Candidate {
  std::string folder;
  FabricProfile profile;
};

// Every folder under versions whose profile.json reads and whose id has the kind's prefix, in
// listing order. A missing versions folder has none.
std::expected<std::vector<Candidate>, std::string> profiles_of_kind(LoaderKind kind) {
  auto versions = TRY(services::game::settings::versions_dir());
  std::vector<Candidate> out;
  if (!infra::fs_query::exists(versions)) return out;
  auto entries = TRY(list_versions_folder(versions));
  for (const FolderEntry& entry : entries) {
    if (!entry.is_directory) continue;
    const fs::path file = entry.path / "profile.json";
    if (!infra::fs_query::exists(file)) continue;
    auto profile = try_read_fabric_profile(file);
    // The kind is judged by the id stored in the file, so a renamed folder still counts as long as
    // its profile is intact.
    if (!profile || !profile->id.starts_with(loader_profile_prefix(kind))) continue;
    if (!entry.name || entry.name->empty()) continue;
    out.push_back({*entry.name, std::move(*profile)});
  }
  return out;
}

// The game version must equal `inheritsFrom` exactly, while the loader version only has to occur
// in the profile id. Without a loader version, any loader of that game version matches.
bool matches(LoaderKind kind, const Candidate& c, std::string_view game_version,
             const std::optional<std::string>& loader) {
  if (c.profile.inheritsFrom != game_version) return false;
  if (!loader) return true;
  return kind == LoaderKind::fabric ? fabric_profile_matches_loader_version(c.profile.id, *loader)
                                    : quilt_profile_matches_loader_version(c.profile.id, *loader);
}

std::expected<std::vector<std::string>, std::string> installed_game_versions(LoaderKind kind) {
  auto candidates = TRY(profiles_of_kind(kind));
  std::set<std::string> versions;
  for (const Candidate& c : candidates) {
    // Legacy Fabric profiles are left out here as well, so that a game version is not listed when
    // get_installed_fabric_profile_id would find no profile for it. Quilt has no such check.
    if (kind == LoaderKind::fabric && is_legacy_fabric_profile(c.profile)) continue;
    // A profile that names no parent version serves no game version. The set removes repeats and
    // sorts as text, so "1.20" comes before "1.9".
    if (!c.profile.inheritsFrom.empty()) versions.insert(c.profile.inheritsFrom);
  }
  return std::vector<std::string>(versions.begin(), versions.end());
}

}  // namespace

std::string_view loader_profile_prefix(LoaderKind kind) {
  return kind == LoaderKind::fabric ? "fabric-loader-" : "quilt-loader-";
}

std::optional<FabricProfile> try_read_fabric_profile(const fs::path& path) {
  auto text = infra::file_text::read_text(path, infra::file_text::File::version_document);
  // Unreadable, blank and malformed files all give the same empty result, so callers cannot tell
  // them apart.
  if (!text || infra::utf8::is_blank(*text)) return std::nullopt;
  auto profile = json::read<FabricProfile>(*text);
  if (!profile) return std::nullopt;
  return std::move(*profile);
}

bool fabric_profile_matches_loader_version(std::string_view profile_id, std::string_view loader) {
  return profile_id.find(loader) != std::string_view::npos;
}

bool quilt_profile_matches_loader_version(std::string_view profile_id, std::string_view loader) {
  return fabric_profile_matches_loader_version(profile_id, loader);
}

// For game version "1.20.1", "fabric-loader-0.15.11-1.20.1" first loses its prefix, leaving
// "0.15.11-1.20.1", and then its suffix, leaving "0.15.11". Each part is removed only when
// present, so a folder named otherwise gives back whatever text remains.
std::string fabric_loader_version_from_profile_id(std::string_view folder_name,
                                                  std::string_view game_version) {
  std::string_view rest = folder_name;
  if (rest.starts_with("fabric-loader-"))
    rest.remove_prefix(std::string_view("fabric-loader-").size());
  const std::string suffix = "-" + std::string(game_version);
  if (rest.ends_with(suffix)) rest.remove_suffix(suffix.size());
  return std::string(rest);
}

bool is_legacy_fabric_profile(const FabricProfile& profile) {
  // The trailing dot limits the match to classes inside that package.
  return profile.mainClass.starts_with("net.fabricmc.loader.launch.");
}

std::expected<std::optional<std::string>, std::string> get_installed_fabric_profile_id(
    std::string_view game_version, const std::optional<std::string>& loader_version) {
  auto candidates = TRY(profiles_of_kind(LoaderKind::fabric));
  struct Ranked {
    std::string folder;
    std::string loader;
    bool legacy;
  };
  std::vector<Ranked> ranked;
  // Matching uses the profile's id, but the loader version used for ranking comes from the folder
  // name.
  for (const Candidate& c : candidates)
    if (matches(LoaderKind::fabric, c, game_version, loader_version))
      ranked.push_back({c.folder, fabric_loader_version_from_profile_id(c.folder, game_version),
                        is_legacy_fabric_profile(c.profile)});
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    // Usable profiles come before legacy ones whatever their versions; within each group the
    // larger loader version leads.
    if (a.legacy != b.legacy) return !a.legacy;
    return library_rules::compare_version_like(a.loader, b.loader) == std::strong_ordering::greater;
  });
  // Legacy profiles sort last, so a legacy one in front means no usable profile matched, and the
  // answer is the same as for an empty list.
  if (ranked.empty() || ranked.front().legacy) return std::optional<std::string>{};
  return std::optional<std::string>(ranked.front().folder);
}

// There is no ranking here: with several matching profiles, the order of the folder listing
// decides. An empty optional means none is installed, while an error means the folders could not
// be searched.
std::expected<std::optional<std::string>, std::string> get_installed_quilt_profile_id(
    std::string_view game_version, const std::optional<std::string>& loader_version) {
  auto candidates = TRY(profiles_of_kind(LoaderKind::quilt));
  for (const Candidate& c : candidates)
    if (matches(LoaderKind::quilt, c, game_version, loader_version))
      return std::optional<std::string>(c.folder);
  return std::optional<std::string>{};
}

std::expected<std::vector<std::string>, std::string> list_installed_fabric_game_versions() {
  return installed_game_versions(LoaderKind::fabric);
}

std::expected<std::vector<std::string>, std::string> list_installed_quilt_game_versions() {
  return installed_game_versions(LoaderKind::quilt);
}

}  // namespace services::game::versions
