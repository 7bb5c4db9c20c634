/*
 * Turns the full version list into the one shown for a loader. The ids of the whole list are
 * collected first, then the visibility choices cut it down, and the last step depends on the
 * loader: vanilla gains the custom versions found on disk, while Fabric and Quilt drop what their
 * metadata service does not list. Forge and NeoForge are turned away before anything is loaded.
 * Failures travel back as error text.
 */
#include "services/game/versions/game_versions.hpp"

#include <algorithm>
#include <set>

#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/versions/installed_versions.hpp"
#include "services/game/versions/manifest.hpp"
#include "services/game/versions/version_order.hpp"

namespace services::game::versions {
namespace {

using version_types::LoaderMetaGameVersion;

bool visible(const std::string& type, bool show_snapshots, bool show_alpha) {
  if (type == "release" || type == "custom") return true;
  if (type == "snapshot") return show_snapshots;
  if (type == "alpha" || type == "old_alpha" || type == "old_beta") return show_alpha;
  return false;
}

// `known` must hold the ids of the unfiltered list. With the filtered one, an installed snapshot
// hidden by the user's choices would look like a folder unknown to the manifest and come back as a
// custom version.
std::expected<std::vector<VersionSummary>, std::string> with_custom_versions(
    std::vector<VersionSummary> visible_list, const std::set<std::string, std::less<>>& known) {
  auto customs = TRY(read_custom_version_summaries(known));
  std::set<std::string, std::less<>> shown;
  for (const VersionSummary& v : visible_list) shown.insert(v.id);
  // A folder marked ".custom" may carry an id the manifest also has; the entry already shown wins,
  // so no id is added twice.
  for (VersionSummary& custom : customs)
    if (!shown.contains(custom.id)) visible_list.push_back(std::move(custom));
  // The custom versions were appended at the end, so the joined list is ordered again.
  sort_by_release_time_desc(visible_list);
  return visible_list;
}

// Keeps the entries the loader's metadata service lists as supported game versions.
std::expected<std::vector<VersionSummary>, std::string> supported_by_loader(
    const Fetcher& fetch, const std::string& loader, std::vector<VersionSummary> visible_list) {
  // Any loader other than "fabric" gets the Quilt address, so the caller lets just these two names
  // through.
  const std::string url =
      loader == "fabric"
          ? infra::endpoints::url(infra::endpoints::FABRIC_META) + "/v2/versions/game"
          : infra::endpoints::url(infra::endpoints::QUILT_META) + "/v3/versions/game";
  auto text = fetch.text(url);
  if (!text)
    return std::unexpected("Ошибка загрузки списка версий для " + loader + ": " + text.error());
  auto listed = json::read<std::vector<LoaderMetaGameVersion>>(*text);
  if (!listed)
    return std::unexpected("Ошибка разбора списка версий для " + loader + ": " + listed.error() +
                           ". Первые символы: " + text_head(*text));
  std::set<std::string, std::less<>> supported;
  for (const LoaderMetaGameVersion& v : *listed) supported.insert(v.version);
  // Erasing keeps the order of the remaining entries. Ids that only the service knows are not
  // added.
  std::erase_if(visible_list, [&](const VersionSummary& v) { return !supported.contains(v.id); });
  return visible_list;
}

}  // namespace

std::vector<VersionSummary> apply_version_visibility_filter(std::vector<VersionSummary> versions,
                                                            bool show_snapshots, bool show_alpha) {
  std::erase_if(versions, [&](const VersionSummary& v) {
    return !visible(v.version_type, show_snapshots, show_alpha);
  });
  return versions;
}

std::expected<std::vector<VersionSummary>, std::string> fetch_versions_for_loader(
    const Fetcher& fetch, std::string_view loader, bool show_snapshots, bool show_alpha) {
  // The loader name is compared in lower case, so "Fabric" works too; the refusals quote the
  // caller's own spelling.
  const std::string kind = ascii_lower(loader);
  if (kind == "neoforge" || kind == "forge")
    return std::unexpected("Для загрузчика " + std::string(loader) +
                           " используйте fetch_forge_versions или fetch_neoforge_versions");
  auto full = TRY(load_all_versions(fetch));
  // The ids are copied out before `full` is moved into the filter below; afterwards it no longer
  // holds the list.
  std::set<std::string, std::less<>> known;
  for (const VersionSummary& v : full) known.insert(v.id);
  auto visible_list = apply_version_visibility_filter(std::move(full), show_snapshots, show_alpha);

  if (kind == "vanilla") return with_custom_versions(std::move(visible_list), known);
  if (kind == "fabric" || kind == "quilt")
    return supported_by_loader(fetch, kind, std::move(visible_list));
  // An unknown loader is refused after the list has loaded, so a loading failure is reported
  // first.
  return std::unexpected("Неизвестный загрузчик: " + std::string(loader));
}

std::expected<std::vector<VersionSummary>, std::string> fetch_vanilla_releases(
    const Fetcher& fetch) {
  auto all = TRY(load_all_versions(fetch));
  std::erase_if(all, [](const VersionSummary& v) { return v.version_type != "release"; });
  return all;
}

}  // namespace services::game::versions
