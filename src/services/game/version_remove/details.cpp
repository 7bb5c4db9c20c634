/*
 * Tells what is installed for a loader and an item id, and removes the part of it that the scope
 * selects. Both start by splitting the item id into a game id and an optional loader id. Fabric
 * and Quilt are then looked up as a list of profiles, since one game version can have several, and
 * other loaders by the single folder of the loader id. Removal first gathers the names of all it
 * will delete, takes the holds on them, and only then deletes. The JSON form of the scope is at
 * the end.
 */
#include "services/game/version_remove/details.hpp"

#include <optional>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/version_remove/entry_ids.hpp"
#include "services/game/version_remove/installed_profiles.hpp"
#include "services/game/version_remove/removal.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/forge_ids.hpp"
#include "services/game/versions/folder_listing.hpp"

namespace services::game::version_remove {
namespace {

namespace fs = std::filesystem;

std::expected<bool, std::string> has_game_files(const std::string& game_id) {
  auto folder = TRY(services::game::settings::versions_dir());
  auto root = TRY(services::game::settings::game_root_dir());
  const fs::path version = folder / game_id;
  return infra::fs_query::is_file(version / (game_id + ".json")) ||
         infra::fs_query::is_file(root / (game_id + ".jar")) ||
         infra::fs_query::is_file(version / (game_id + ".jar"));
}

// None means that the loader is not kept as profiles; the callers then go by the loader id
// instead.
std::optional<LoaderKind> profile_kind(std::string_view loader) {
  if (loader == "fabric") return LoaderKind::fabric;
  if (loader == "quilt") return LoaderKind::quilt;
  return std::nullopt;
}

}  // namespace

std::expected<VersionInstallDetails, std::string> get_version_install_details(
    std::string_view loader, std::string_view item_id) {
  auto ids = TRY(resolve_game_and_loader_ids(loader, item_id));
  VersionInstallDetails details;
  details.gameVersion = ids.game_id;
  auto game_files = TRY(has_game_files(ids.game_id));
  details.hasGameFiles = game_files;

  if (auto kind = profile_kind(loader)) {
    auto profiles = TRY(find_mod_loader_profiles(ids.game_id, *kind));
    // Both lists grow together, so the same index in profileIds and loaderVersions speaks of the
    // same profile.
    for (const LoaderProfileEntry& p : profiles) {
      details.profileIds.push_back(p.folder);
      details.loaderVersions.push_back(p.loader_version);
    }
    details.hasLoader = !profiles.empty();
  } else if (ids.loader_id) {
    auto present = TRY(forge_loader_dir_exists(*ids.loader_id));
    details.hasLoader = present;
    // Any loader but "forge" that comes with a loader id is parsed by the NeoForge rules.
    auto parts = loader == "forge" ? version_types::parse_forge_id(item_id)
                                   : version_types::parse_neoforge_id(item_id);
    // An id that does not parse leaves loaderVersions empty, while hasLoader still tells whether
    // the folder is there.
    if (parts) details.loaderVersions.push_back(parts->build);
    details.loaderVersionId = ids.loader_id;
  }
  return details;
}

std::expected<void, std::string> delete_minecraft_installation(app::EventSink& app,
                                                               std::string_view loader,
                                                               std::string_view item_id,
                                                               VersionDeleteScope scope) {
  auto ids = TRY(resolve_game_and_loader_ids(loader, item_id));
  // This check also guards the dereferences of ids.loader_id below. They are reached only for a
  // loader that is neither vanilla nor kept as profiles, and such a loader passes here only if it
  // has a loader id.
  const bool known = loader == "vanilla" || profile_kind(loader) || ids.loader_id;
  if (!known) return std::unexpected("Неизвестный загрузчик: " + std::string(loader));

  // The loader part goes first; when it fails the game files stay.
  const bool game_files = scope != VersionDeleteScope::loader || loader == "vanilla";
  // Vanilla has no loader part, so its scope is overruled: "loader" still removes the game files.
  // For "fabric", "game" removes only the game files, "loader" only the profiles, and "all" both.
  const bool loader_part = scope != VersionDeleteScope::game && loader != "vanilla";
  const std::optional<LoaderKind> kind = profile_kind(loader);
  // The game root is held before it is listed: a move of it cannot come between the listing
  // and the removal.
  const auto watch = job_waits::hold_wait(app, "version-removal", std::string(item_id));
  const VersionHold root_held = TRY(hold_game_root(watch));
  // Listed once and used twice: the holds are taken on the same profiles that are later removed,
  // so none is deleted without having been held.
  std::vector<LoaderProfileEntry> profiles;
  std::vector<std::string> removed;
  if (loader_part && kind) {
    profiles = TRY(find_mod_loader_profiles(ids.game_id, *kind));
    for (const LoaderProfileEntry& profile : profiles) removed.push_back(profile.folder);
  } else if (loader_part) {
    removed.push_back(*ids.loader_id);
  }
  // With scope "all" the game id joins the loader's names, so one call takes the holds for both
  // parts before either is touched.
  if (game_files) removed.push_back(ids.game_id);

  // Nothing is removed under an installation of it, in this process or another.
  const VersionHold held = TRY(hold_for_removal(removed, watch));
  if (loader_part) {
    auto done = kind ? remove_mod_loader_profiles(profiles) : remove_forge_loader(*ids.loader_id);
    if (!done) return done;
  }
  if (game_files) return remove_game_version_files(ids.game_id);
  return {};
}

}  // namespace services::game::version_remove

namespace json {

void Codec<services::game::version_remove::VersionDeleteScope>::read(
    Reader& r, services::game::version_remove::VersionDeleteScope& out) {
  using services::game::version_remove::VersionDeleteScope;
  if (r.peek() != Next::string) invalid_type(r, expected());
  const std::string text = r.string();
  // The names are matched exactly, so "Game" is refused as unknown, and `out` keeps its old value
  // when the error is thrown.
  if (text == "game")
    out = VersionDeleteScope::game;
  else if (text == "loader")
    out = VersionDeleteScope::loader;
  else if (text == "all")
    out = VersionDeleteScope::all;
  else
    throw ReadError{"unknown variant `" + text + "`, expected " + std::string(expected()),
                    r.offset()};
}

Document Codec<services::game::version_remove::VersionDeleteScope>::write(
    services::game::version_remove::VersionDeleteScope scope) {
  using services::game::version_remove::VersionDeleteScope;
  // These names must stay the same as those the reader accepts, or a written scope could not be
  // read back. A new scope needs a case here and a branch there.
  switch (scope) {
    case VersionDeleteScope::game:
      return "game";
    case VersionDeleteScope::loader:
      return "loader";
    case VersionDeleteScope::all:
      return "all";
  }
  // Reached only by a value outside the three scopes, which is written as null rather than under a
  // wrong name.
  return nullptr;
}

}  // namespace json
