/*
 * Turns the folders under the instances root into a sorted list of summaries.
 * load_all_instance_profiles collects the folders whose config can be read, lets
 * rename_legacy_folders move those still named by an id, and only then builds the summaries, so
 * these are made from the final paths. get_selected_profile runs that whole listing and picks one
 * row, so it can rename folders too. A config that cannot be read costs only its own row.
 */
#include "services/game/profiles/catalogue.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/folder_name.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
using models::profile::InstanceConfig;
using models::profile::InstanceProfileSummary;

namespace {

// Config and folder travel together because a rename rewrites folder, and the summary is built
// from both afterwards.
struct Listed {
  InstanceConfig config;
  fs::path folder;
};

// Folder names of the shape of an id: exactly 12 ASCII letters and digits.
bool looks_like_id(const std::string& name) {
  // A display name can have this shape as well, such as "MyModpack123", so the caller also
  // compares the folder with the name it should have.
  return name.size() == 12 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

std::optional<std::string> utf8_name(const fs::path& folder) {
  std::string name = folder.filename().string();
  if (!infra::utf8::is_valid(name)) return std::nullopt;
  return name;
}

// Older releases named folders by the instance id; give them their display name's folder.
void rename_legacy_folders(const fs::path& root, std::vector<Listed>& listed) {
  // Names in use by listed folders, kept current through the loop so that two instances with the
  // same display name get different folders.
  std::set<std::string> names;
  for (const Listed& l : listed)
    if (auto n = utf8_name(l.folder)) names.insert(*n);

  for (Listed& l : listed) {
    auto current = utf8_name(l.folder);
    if (!current || !looks_like_id(*current)) continue;
    const std::string sanitized = sanitize_instance_folder_name(l.config.name);
    if (sanitized == *current) continue;
    const std::string candidate =
        first_free_folder_name(sanitized, [&](const std::string& c) { return names.contains(c); });
    const fs::path target = root / candidate;
    // The set knows only listed folders; this looks at the disk for anything else under that name,
    // such as a folder without a config.
    if (infra::fs_query::anything_at(target)) continue;
    // A listing never waits for a writer of the instance: a busy one keeps its folder this time.
    auto hold = services::game::settings::try_hold_instance(l.config.id);
    // The move comes last in the condition, so it runs only once the hold is really owned.
    if (!hold || !*hold || !move_folder_to_new(l.folder, target)) continue;
    names.erase(*current);
    names.insert(candidate);
    l.folder = target;
  }
}

}  // namespace

std::expected<std::vector<InstanceProfileSummary>, std::string> load_all_instance_profiles() {
  auto root = TRY(services::game::settings::instances_root_dir());
  std::error_code ec;
  const auto root_status = fs::status(root, ec);
  // A root that is missing or cannot be looked at gives an empty list, while one that is there but
  // cannot be opened is an error.
  if (ec || !fs::exists(root_status)) return std::vector<InstanceProfileSummary>{};

  fs::directory_iterator it(root, ec);
  if (ec) return std::unexpected("Ошибка чтения папки instances: " + ec.message());
  std::vector<Listed> listed;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    // A separate error code, so that ec speaks for the walk alone.
    std::error_code dir_ec;
    if (!fs::is_directory(folder, dir_ec) || !has_instance_config(folder)) continue;
    auto config = read_instance_config(folder / "config.json");
    if (!config) {
      std::cerr << "[Profiles] skip instance " << utf8_name(folder).value_or("<unknown>") << ": "
                << config.error() << '\n';
      continue;
    }
    listed.push_back({std::move(*config), folder});
  }
  if (ec) return std::unexpected("Ошибка чтения entry: " + ec.message());

  // Done after the walk, since renaming entries during it could make the iterator miss a folder or
  // return it twice.
  rename_legacy_folders(root, listed);

  std::vector<InstanceProfileSummary> summaries;
  for (const Listed& l : listed)
    if (auto s = instance_profile_summary_for_dir(l.config, l.folder)) summaries.push_back(*s);
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const auto& a, const auto& b) { return a.created_at < b.created_at; });
  return summaries;
}

std::expected<std::optional<InstanceProfileSummary>, std::string> get_selected_profile() {
  auto selected = read_selected_profile_id();
  // Without a selection the listing, with its repairs and renames, is not run at all.
  if (!selected) return std::optional<InstanceProfileSummary>{};
  auto all = TRY(load_all_instance_profiles());
  for (auto& s : all)
    if (s.id == *selected) return std::optional<InstanceProfileSummary>(std::move(s));
  return std::optional<InstanceProfileSummary>{};
}

}  // namespace services::game::profiles
