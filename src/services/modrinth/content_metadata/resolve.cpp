/*
 * Resolves one content folder by passing a single MetadataRun through stages. The folder is
 * indexed by SHA-1, triage settles what the cache already knows, Modrinth is asked by hash,
 * CurseForge is asked about the names still unresolved, and the archives are read last. The order
 * matters, because the last two stages work only on what the earlier ones left in unresolved.
 * Results gather in run_entries, which is merged into the saved cache and also read to build the
 * answer.
 */
#include "services/modrinth/content_metadata/resolve.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "infra/try.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/modrinth/content_metadata/archive.hpp"
#include "services/modrinth/content_metadata/cache.hpp"
#include "services/modrinth/content_metadata/lookups.hpp"
#include "services/modrinth/installed.hpp"
#include "services/modrinth/version_files.hpp"

namespace services::modrinth::content_metadata {
namespace {

namespace fs = std::filesystem;
using Unresolved = std::set<std::string>;

// What one run works on; nothing of it outlives the run.
struct MetadataRun {
  fs::path folder;
  std::string category;
  // Name → SHA-1 of the content on disk now; the answer has one row for each entry here.
  installed::InstalledIndex index;
  // Holds only entries that fit the current content: cached ones whose SHA-1 still matches, and
  // those this run found.
  CacheEntries run_entries;
  std::vector<std::string> lookup;             // SHA-1 texts to ask the services about
  std::map<std::string, std::string> by_hash;  // SHA-1 → display name
  // Names without a service's identification; a title read from the archive does not take a name
  // out.
  Unresolved unresolved;
};

void print_note(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The source set here is what lets triage accept the entry on a later run without asking the
// services again.
CachedEntry service_entry(const std::string& sha1, std::string title,
                          std::optional<std::string> icon_url, const char* source) {
  return {.sha1 = sha1,
          .title = std::move(title),
          .icon_url = std::move(icon_url),
          .icon_data_uri = std::nullopt,
          .source = source};
}

// A cached entry counts only while its SHA-1 equals the file's, so a file replaced under the same
// name is looked up afresh.
void triage(MetadataRun& run, const CacheEntries& loaded) {
  for (const auto& [name, sha1] : run.index) {
    const auto cached = loaded.find(name);
    if (cached != loaded.end() && cached->second.sha1 == sha1) {
      run.run_entries[name] = cached->second;
      // An entry without a source came from the archive: it stays as a fallback in run_entries
      // while the services are asked once more.
      if (cached->second.source) continue;
    }
    run.lookup.push_back(sha1);
    run.by_hash[sha1] = name;
  }
  for (const auto& sha1 : run.lookup) run.unresolved.insert(run.by_hash[sha1]);
}

// Works in two steps per chunk: hashes give versions, then the versions' project ids give titles
// and icons. A file leaves unresolved only when both steps answered for it.
void identify_on_modrinth(MetadataRun& run) {
  const infra::http::Client http = infra::http::http_client();
  const std::size_t chunk_size = version_files::HASHES_PER_REQUEST;
  for (std::size_t start = 0; start < run.lookup.size(); start += chunk_size) {
    // The end is clamped to the list: with 250 hashes and a limit of 100, the ranges would be
    // 0–100, 100–200 and 200–250.
    const auto first = run.lookup.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = run.lookup.begin() +
                      static_cast<std::ptrdiff_t>(std::min(run.lookup.size(), start + chunk_size));
    auto versions = version_files::identify_files_by_sha1(http, {first, last});
    // A failed chunk costs only its own files, which stay unresolved for the later stages; the
    // next chunk is still asked.
    if (!versions) {
      print_note("resolve_profile_item_metadata: Modrinth: " + versions.error());
      continue;
    }
    // A set, so several files of one project ask for that project once.
    std::set<std::string> ids;
    for (const auto& [sha1, version] : *versions) ids.insert(version.project_id);
    auto projects = fetch_modrinth_projects(http, {ids.begin(), ids.end()});
    if (!projects)
      print_note("resolve_profile_item_metadata: Modrinth projects: " + projects.error());
    // After a failed project fetch this map is empty, so the loop below matches nothing and the
    // chunk's files stay unresolved.
    const auto known = projects.value_or(std::map<std::string, ModrinthProjectBrief>{});
    for (const auto& [sha1, version] : *versions) {
      const auto name = run.by_hash.find(sha1);
      const auto project = known.find(version.project_id);
      if (name == run.by_hash.end() || project == known.end()) continue;
      run.run_entries[name->second] =
          service_entry(sha1, project->second.title, project->second.icon_url, "modrinth");
      run.unresolved.erase(name->second);
    }
  }
}

// Goes from names to mod ids to mod names; a failure at either request returns quietly and leaves
// the names for the archive stage.
void identify_on_curseforge(MetadataRun& run) {
  if (run.unresolved.empty()) return;
  // A copy, because the loop below erases from unresolved while it walks these names.
  const std::vector<std::string> names(run.unresolved.begin(), run.unresolved.end());
  const auto matched = curseforge_lookup_filenames(run.folder, names);
  if (!matched || matched->empty()) return;
  std::set<std::uint32_t> ids;
  for (const auto& [name, mod_id] : *matched) ids.insert(mod_id);
  const auto mods = fetch_curseforge_mods({ids.begin(), ids.end()});
  if (!mods) return;
  for (const auto& name : names) {
    const auto mod_id = matched->find(name);
    if (mod_id == matched->end()) continue;
    const auto mod = mods->find(mod_id->second);
    const auto sha1 = run.index.find(name);
    if (mod == mods->end() || sha1 == run.index.end()) continue;
    run.run_entries[name] =
        service_entry(sha1->second, mod->second.name, mod->second.icon_url, "curseforge");
    run.unresolved.erase(name);
  }
}

// A crafted archive must not take the content list down: a failure inside the extraction fails
// the command with its description instead.
std::expected<void, std::string> read_from_contents(MetadataRun& run) {
  if (run.unresolved.empty()) return {};
  try {
    for (const auto& name : run.unresolved) {
      const auto file = game::profiles::resolve_profile_item_path(run.folder, name);
      if (!file) continue;
      ExtractedMetadata found = extract_metadata_from_file(*file, run.category);
      const auto sha1 = run.index.find(name);
      // When the archive yields neither title nor icon, run_entries is left alone, so an entry
      // carried over from the cache survives.
      if ((!found.title && !found.icon_data_uri) || sha1 == run.index.end()) continue;
      // The empty source makes triage send this file to the services again on the next run, even
      // if its content has not changed.
      run.run_entries[name] = {.sha1 = sha1->second,
                               .title = std::move(found.title),
                               .icon_url = std::nullopt,
                               .icon_data_uri = std::move(found.icon_data_uri),
                               .source = std::nullopt};
    }
  } catch (const std::exception& e) {
    return std::unexpected(std::string("Ошибка извлечения метаданных из архивов: ") + e.what());
  }
  return {};
}

std::vector<types::ProfileItemMetadata> answer_of_run(const MetadataRun& run) {
  std::vector<types::ProfileItemMetadata> answer;
  for (const auto& [name, sha1] : run.index) {
    const auto entry = run.run_entries.find(name);
    // A file nobody could describe still gets a row, with its filename and nothing else.
    answer.push_back(entry != run.run_entries.end()
                         ? cached_to_metadata(name, entry->second)
                         : types::ProfileItemMetadata{.filename = name,
                                                      .title = {},
                                                      .icon_url = {},
                                                      .icon_data_uri = {},
                                                      .source = {}});
  }
  // Plain string comparison puts upper case first: "Zoom.jar" comes before "alpha.jar".
  std::stable_sort(answer.begin(), answer.end(),
                   [](const auto& a, const auto& b) { return a.filename < b.filename; });
  return answer;
}

}  // namespace

// An instance or folder that does not exist, or a folder with no indexed files, gives an empty
// list. An error comes from the category, the instance search, the indexing or the archive stage.
std::expected<std::vector<types::ProfileItemMetadata>, std::string> resolve_profile_item_metadata(
    std::string_view profile_id, std::string_view category) {
  MetadataRun run;
  run.category = std::string(category);
  const std::string folder_name = TRY(game::profiles::profile_content_subdir(category));
  const auto instance = TRY(game::profiles::find_instance_dir(profile_id));
  if (!instance) return std::vector<types::ProfileItemMetadata>{};
  run.folder = *instance / folder_name;
  // The error_code overload reports a folder that cannot be examined as "not a directory" instead
  // of throwing.
  std::error_code ec;
  if (!fs::is_directory(run.folder, ec)) return std::vector<types::ProfileItemMetadata>{};
  run.index = TRY(installed::index_content_dir_sha1(run.folder));
  if (run.index.empty()) return std::vector<types::ProfileItemMetadata>{};

  const fs::path cache_path = metadata_cache_path(*instance, category);
  CacheEntries loaded = load_cache(cache_path);
  triage(run, loaded);
  identify_on_modrinth(run);
  identify_on_curseforge(run);
  TRY(read_from_contents(run));

  // Entries of files no longer in the folder are dropped, then this run's entries replace older
  // ones of the same name. An old entry whose SHA-1 no longer matches may stay, but triage will
  // not accept it.
  std::erase_if(loaded, [&](const auto& item) { return !run.index.contains(item.first); });
  for (const auto& [name, entry] : run.run_entries) loaded.insert_or_assign(name, entry);
  // The cache only saves later work, so a failed save is noted and the answer is still returned.
  if (auto saved = save_cache(cache_path, loaded); !saved)
    print_note("resolve_profile_item_metadata: cache save: " + saved.error());
  return answer_of_run(run);
}

}  // namespace services::modrinth::content_metadata
