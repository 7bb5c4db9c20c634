/*
 * Compares the files of a content folder with what Modrinth knows about them. The folder is first
 * indexed by SHA-1, then two lookups per group of hashes fill a snapshot: one finds the version
 * each file belongs to, the other the newest version that fits the game and loader. The two batch
 * builders make no requests; they join the index with those maps by hash, giving update offers
 * where both maps have an entry and incompatible items where only the first one has.
 */
#include "services/modrinth/version_lookup.hpp"

#include <system_error>

#include "infra/debug_form.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/modrinth/client.hpp"
#include "services/modrinth/version_files.hpp"

namespace services::modrinth::updates {
namespace {

namespace fs = std::filesystem;
using version_files::VersionFilesRequest;

// The file marked primary, else the first one, else null when the version has no files. The
// pointer refers into the version passed in, so it must not outlive it.
const types::ModrinthVersionFile* offered_file(const types::ModrinthVersion& version) {
  for (const auto& file : version.files)
    if (file.primary) return &file;
  return version.files.empty() ? nullptr : &version.files.front();
}

// Blank text counts as no hash, so an offer carries either a trimmed lower-case value or none.
std::optional<std::string> normalised_sha1(const std::optional<std::string>& sha1) {
  if (!sha1) return std::nullopt;
  const std::string_view trimmed = infra::text::trim(*sha1);
  if (trimmed.empty()) return std::nullopt;
  return infra::text::ascii_lower(trimmed);
}

}  // namespace

std::expected<void, std::string> for_each_content_file(
    const fs::path& folder, ListingErrors errors,
    const std::function<std::expected<void, std::string>(const fs::path&, const std::string&)>&
        visit) {
  // Quoted once up front, since both the opening error and the later reading error use it.
  const std::string quoted = infra::debug_form::debug_quoted(folder.string());
  const bool quiet = errors == ListingErrors::stop_quietly;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Quiet mode turns a folder that cannot be opened into an empty listing.
  if (ec && quiet) return {};
  if (ec) return std::unexpected("Ошибка чтения папки " + quoted + ": " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // Kept apart from ec, which is tested after the loop: a file whose type cannot be read is
    // skipped and does not count as a failed listing.
    std::error_code kind_ec;
    if (!fs::is_regular_file(it->path(), kind_ec) || !infra::utf8::is_valid(name)) continue;
    // A failure of the visitor is returned in quiet mode too; that mode silences only errors of
    // the listing itself.
    TRY(visit(it->path(), name));
  }
  if (ec && !quiet)
    return std::unexpected("Ошибка чтения записи в " + quoted + ": " + ec.message());
  return {};
}

std::expected<EnabledMap, std::string> list_enabled_map(const fs::path& folder,
                                                        ListingErrors errors) {
  EnabledMap enabled;
  TRY(for_each_content_file(
      folder, errors,
      [&](const fs::path&, const std::string& name) -> std::expected<void, std::string> {
        // Files that share a display name share one entry, and the last one listed decides its
        // value.
        enabled[std::string(game::profiles::profile_item_display_name(name))] =
            !name.ends_with(".disabled");
        return {};
      }));
  return enabled;
}

std::expected<FolderSnapshot, std::string> collect_modrinth_version_maps(
    const fs::path& folder, std::string_view category, std::string_view game_version,
    std::string_view loader) {
  FolderSnapshot snapshot;
  snapshot.index = TRY(installed::index_content_dir_sha1(folder));
  // With nothing to look up, the snapshot goes back empty and no request is made.
  if (snapshot.index.empty()) return snapshot;
  snapshot.enabled = TRY(list_enabled_map(folder, ListingErrors::fail));
  std::vector<std::string> hashes;
  for (const auto& [name, sha1] : snapshot.index) hashes.push_back(sha1);
  std::vector<std::string> loaders;
  // The loader narrows the search for mods only; for other categories the list stays empty, though
  // its key is still sent.
  if (category == "mods" && client::should_filter_by_loader(loader)) loaders.emplace_back(loader);
  const infra::http::Client http = infra::http::http_client();
  // Steps through the hashes in groups: 200 of them give 0–96, 96–192 and 192–200, so three groups
  // and six requests. A failure in any request discards the whole snapshot, so callers never see a
  // partly filled one.
  for (std::size_t start = 0; start < hashes.size(); start += version_files::HASHES_PER_REQUEST) {
    const auto end =
        hashes.begin() + std::min(hashes.size(), start + version_files::HASHES_PER_REQUEST);
    const std::vector<std::string> chunk(hashes.begin() + start, end);
    // The lists are present but empty, which selects the full form of the body; leaving them unset
    // would drop their keys.
    const VersionFilesRequest identify{.hashes = chunk,
                                       .algorithm = "sha1",
                                       .loaders = std::vector<std::string>{},
                                       .game_versions = std::vector<std::string>{}};
    auto current = TRY(version_files::post_version_files_map(
        http, "version_files", "идентификация файлов Modrinth", identify));
    // Moves the entries over without copying the versions. A hash that is already in the snapshot
    // keeps its earlier entry.
    snapshot.current.merge(current);
    const VersionFilesRequest update{
        .hashes = chunk,
        .algorithm = "sha1",
        .loaders = loaders,
        .game_versions = std::vector<std::string>{std::string(game_version)}};
    auto latest = TRY(version_files::post_version_files_map(
        http, "version_files/update", "проверка обновлений Modrinth", update));
    snapshot.latest.merge(latest);
  }
  return snapshot;
}

bool enabled_or_true(const EnabledMap& enabled, std::string_view name) {
  // EnabledMap compares with std::less<>, so the view is looked up without building a string
  // first.
  const auto found = enabled.find(name);
  return found == enabled.end() || found->second;
}

std::vector<types::ProfileContentUpdate> build_updates_for_batch(
    const installed::InstalledIndex& index, const EnabledMap& enabled, const VersionMap& current,
    const VersionMap& latest) {
  std::vector<types::ProfileContentUpdate> offers;
  // An offer needs an entry in both maps, so one empty map already means no offers.
  if (current.empty() || latest.empty()) return offers;
  for (const auto& [name, sha1] : index) {
    const auto now = current.find(sha1);
    const auto next = latest.find(sha1);
    if (now == current.end() || next == latest.end()) continue;
    const types::ModrinthVersion& installed = now->second;
    const types::ModrinthVersion& newest = next->second;
    // The same version id on both sides means that the file is already the newest fitting one.
    if (newest.id == installed.id) continue;
    const types::ModrinthVersionFile* file = offered_file(newest);
    if (!file) continue;
    // The title, project and download come from the newest version. An installed version without a
    // number shows its id instead, while the latest number is passed on as it is, even when empty.
    offers.push_back({.filename = name,
                      .enabled = enabled_or_true(enabled, name),
                      .project_id = newest.project_id,
                      .title = version_display_title(newest),
                      .current_version_id = installed.id,
                      .current_version_number = installed.version_number.empty()
                                                    ? installed.id
                                                    : installed.version_number,
                      .latest_version_id = newest.id,
                      .latest_version_number = newest.version_number,
                      .latest_url = file->url,
                      .latest_filename = file->filename,
                      .latest_sha1 = normalised_sha1(file->hashes.sha1)});
  }
  return offers;
}

std::vector<types::ProfileIncompatibleContent> build_incompatible_for_batch(
    const installed::InstalledIndex& index, const EnabledMap& enabled, const VersionMap& current,
    const VersionMap& latest) {
  std::vector<types::ProfileIncompatibleContent> items;
  // Only current is tested here, unlike in the update builder: an empty latest map is meaningful
  // and makes every identified file incompatible.
  if (current.empty()) return items;
  for (const auto& [name, sha1] : index) {
    const auto now = current.find(sha1);
    // A file Modrinth did not identify is skipped, because a missing newer version says nothing
    // about it. One that was identified but has no fitting version is reported.
    if (now == current.end() || latest.contains(sha1)) continue;
    items.push_back({.filename = name,
                     .enabled = enabled_or_true(enabled, name),
                     .title = version_display_title(now->second),
                     .project_id = now->second.project_id});
  }
  return items;
}

std::string version_display_title(const types::ModrinthVersion& version) {
  // The trimmed view is copied into a new string, so the title does not depend on the version
  // staying alive.
  if (const auto name = infra::text::trim(version.name); !name.empty()) return std::string(name);
  if (const auto number = infra::text::trim(version.version_number); !number.empty())
    return std::string(number);
  return version.project_id;
}

}  // namespace services::modrinth::updates
