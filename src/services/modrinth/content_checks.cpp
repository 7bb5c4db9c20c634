/*
 * Answers two questions about one content folder of an instance: which files can be updated and
 * which do not fit its game version and loader. Both checks start from the same prepared inputs, a
 * snapshot of the folder's files with what Modrinth knows of them, and then add CurseForge results
 * under file names not yet taken. The incompatibility check also asks the mod jars themselves.
 * File names are the key that joins the sources, so a file gets an entry from a later source only
 * when no earlier one has named it.
 */
#include "services/modrinth/content_checks.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/modrinth/curseforge_updates.hpp"
#include "services/modrinth/jar_compat.hpp"
#include "services/modrinth/updates.hpp"
#include "services/modrinth/version_lookup.hpp"

namespace services::modrinth::updates {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string, std::less<>>;

// What a check needs once its preparation has succeeded; the folder is the instance folder joined
// with the folder name.
struct CheckInputs {
  fs::path folder;
  std::string folder_name;
  std::string game_version;
  std::string loader;
  FolderSnapshot snapshot;
};

// The steps both checks begin with; none when the answer is an empty list.
std::expected<std::optional<CheckInputs>, std::string> prepare_check(
    std::string_view profile_id, std::string_view category, std::string_view failure_note) {
  const models::profile::InstanceConfig config = TRY(load_profile_config(profile_id));
  CheckInputs in;
  in.game_version = std::string(infra::text::trim(config.game_version));
  // A blank version is an error and not an empty list, because nothing can be compared without it.
  if (in.game_version.empty()) return std::unexpected("В сборке не указана версия Minecraft.");
  in.loader = infra::text::ascii_lower(infra::text::trim(config.loader));
  in.folder_name = TRY(modrinth_category_from_profile_category(category));
  const auto instance = TRY(game::profiles::find_instance_dir(profile_id));
  if (!instance) return std::optional<CheckInputs>{};
  in.folder = *instance / in.folder_name;
  std::error_code ec;
  // A content folder that does not exist yet is an ordinary state: the check succeeds with no
  // entries. An error while asking about it is treated the same way.
  if (!fs::is_directory(in.folder, ec)) return std::optional<CheckInputs>{};
  auto snapshot =
      collect_modrinth_version_maps(in.folder, in.folder_name, in.game_version, in.loader);
  if (snapshot) {
    in.snapshot = std::move(*snapshot);
  } else {
    // The note is a string_view, which need not end in a null, so its length is passed to the
    // format.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(failure_note.size()), failure_note.data(),
                 snapshot.error().c_str());
    // Without Modrinth's answer the files are still hashed locally, so the CurseForge and jar
    // checks have names to work on. The current and latest parts of the snapshot keep their
    // defaults. If hashing fails too, the index is empty and the check ends below with no entries.
    in.snapshot.index =
        installed::index_content_dir_sha1(in.folder).value_or(installed::InstalledIndex{});
  }
  // The fallback above fills only the index, so the enabled states are listed separately here. A
  // failed listing leaves the map empty and does not stop the check.
  if (in.snapshot.enabled.empty() && !in.snapshot.index.empty())
    in.snapshot.enabled =
        list_enabled_map(in.folder, ListingErrors::stop_quietly).value_or(EnabledMap{});
  if (in.snapshot.index.empty()) return std::optional<CheckInputs>{};
  return std::optional<CheckInputs>(std::move(in));
}

template <class Item>
void sort_by_title(std::vector<Item>& items) {
  // The stable sort keeps entries with equal titles in the order in which the sources added them.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.title < b.title; });
}

template <class Item>
Names filenames_of(const std::vector<Item>& items) {
  Names names;
  for (const auto& item : items) names.insert(item.filename);
  return names;
}

}  // namespace

std::expected<models::profile::InstanceConfig, std::string> load_profile_config(
    std::string_view profile_id) {
  const auto instance = TRY(game::profiles::find_instance_dir(profile_id));
  if (instance) {
    const fs::path config = *instance / "config.json";
    // The backup alone is enough to go on, yet the path handed to the reader is that of
    // config.json in both cases.
    if (infra::fs_query::is_file(config) ||
        infra::fs_query::is_file(infra::fs_atomic::backup_path_for(config)))
      return game::profiles::read_instance_config(config);
  }
  return std::unexpected("config.json сборки не найден");
}

std::expected<std::vector<types::ProfileContentUpdate>, std::string> check_profile_content_updates(
    std::string_view profile_id, std::string_view category) {
  auto in =
      TRY(prepare_check(profile_id, category, "Modrinth content updates check failed (ignored)"));
  if (!in) return std::vector<types::ProfileContentUpdate>{};
  const FolderSnapshot& snap = in->snapshot;
  auto offers = build_updates_for_batch(snap.index, snap.enabled, snap.current, snap.latest);
  // Taken before the CurseForge offers are added: when both services offer an update for one file,
  // the Modrinth offer stays.
  const Names from_modrinth = filenames_of(offers);
  auto curseforge =
      check_curseforge_content(in->folder, in->game_version, in->loader, snap.enabled);
  if (curseforge) {
    for (auto& offer : curseforge->updates)
      if (!from_modrinth.contains(offer.filename)) offers.push_back(std::move(offer));
  } else {
    std::fputs("CurseForge content updates check failed (ignored).\n", stderr);
  }
  sort_by_title(offers);
  return offers;
}

std::expected<std::vector<types::ProfileIncompatibleContent>, std::string>
check_profile_incompatible_content(std::string_view profile_id, std::string_view category) {
  auto in =
      TRY(prepare_check(profile_id, category, "Modrinth incompatible check failed (ignored)"));
  if (!in) return std::vector<types::ProfileIncompatibleContent>{};
  const FolderSnapshot& snap = in->snapshot;
  // Files that have an update are collected first, since an update that fits the instance is the
  // better answer for them than a report of not fitting.
  Names updated =
      filenames_of(build_updates_for_batch(snap.index, snap.enabled, snap.current, snap.latest));
  auto items = build_incompatible_for_batch(snap.index, snap.enabled, snap.current, snap.latest);
  auto curseforge =
      check_curseforge_content(in->folder, in->game_version, in->loader, snap.enabled);
  if (curseforge) {
    // These names must be in the set before the loop below, which leaves out incompatible files
    // that CurseForge can update.
    for (const auto& offer : curseforge->updates) updated.insert(offer.filename);
    const Names before = filenames_of(items);
    for (auto& item : curseforge->incompatible)
      if (!updated.contains(item.filename) && !before.contains(item.filename))
        items.push_back(std::move(item));
  } else {
    std::fputs("CurseForge incompatible check failed (ignored).\n", stderr);
  }
  if (in->folder_name == "mods") {
    // Collected anew so that it also covers the items CurseForge has just added; the jar is opened
    // only for mods no service has reported.
    const Names before = filenames_of(items);
    for (const auto& [name, sha1] : snap.index) {
      if (updated.contains(name) || before.contains(name)) continue;
      const auto file = game::profiles::resolve_profile_item_path(in->folder, name);
      if (!file) continue;
      const auto verdict = jar_compat::jar_supports_game_version(*file, in->game_version);
      // A jar without a verdict is not reported; only a clear mismatch with the game version
      // counts.
      if (!verdict || verdict->supported) continue;
      items.push_back({.filename = name,
                       .enabled = enabled_or_true(snap.enabled, name),
                       .title = verdict->display_name.value_or(name),
                       .project_id = std::nullopt});
    }
  }
  // Modrinth's items were built before the CurseForge updates were known, so a file listed there
  // may have gained an update since. This pass removes it.
  std::erase_if(items, [&](const auto& item) { return updated.contains(item.filename); });
  sort_by_title(items);
  return items;
}

}  // namespace services::modrinth::updates
