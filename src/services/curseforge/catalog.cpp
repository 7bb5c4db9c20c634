/*
 * Fetches CurseForge lists through the proxy client and turns them into the launcher's own result
 * types. Each list function builds a path, has the JSON answer read into records, then filters,
 * orders or converts the entries, moving strings out of the answer instead of copying them where
 * it can. A failed request or an unknown content type ends the function early with the error text.
 * Path building, loader detection and the version test make no request and can be used on their
 * own.
 */
#include "services/curseforge/catalog.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "infra/api_base.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/curseforge/api_records.hpp"
#include "services/curseforge/proxy_client.hpp"
#include "services/curseforge/search.hpp"
#include "services/curseforge/shaping.hpp"

namespace services::curseforge {
namespace {

constexpr std::uint32_t FILES_PAGE_SIZE = 50;

// Empties most of the given file, so the record must not be used afterwards. file_name is copied,
// not moved, because the loaders are worked out from it in a later initializer.
CurseforgeFileHit file_hit_of(CfFile& file) {
  std::vector<std::string> versions = std::move(file.game_versions);
  if (versions.empty())
    for (auto& sortable : file.sortable_game_versions)
      if (sortable.game_version) versions.push_back(std::move(*sortable.game_version));
  return CurseforgeFileHit{.id = file.id,
                           .display_name = std::move(file.display_name),
                           .file_name = file.file_name,
                           .download_url = std::move(file.download_url),
                           .game_versions = std::move(versions),
                           .loaders = loaders_from_filename(file.file_name),
                           .file_date = std::move(file.file_date)};
}

// An empty optional never equals a number, so a missing class id fails the first comparison and
// the parent decides. With class_id 10, a category with classId 10 is kept, as is one with no
// parent or with parent 10; one with classId 9 and parent 12 is dropped. The class itself is
// dropped first, as it is no category to choose.
bool kept_category(const CfCategory& category, std::uint32_t class_id) {
  if (category.is_class == true || category.id == class_id) return false;
  return category.class_id == class_id || !category.parent_category_id ||
         *category.parent_category_id == class_id;
}

bool all_digits(std::string_view piece) {
  return std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> loaders_from_filename(std::string_view file_name) {
  const std::string lower = infra::text::unicode_lower(file_name);
  std::vector<std::string> loaders;
  // "neoforge" contains "forge", so it has to be tested first and exclude the second test.
  // "Mod-NeoForge-Fabric.jar" gives neoforge and fabric, without forge.
  if (lower.contains("neoforge"))
    loaders.emplace_back("neoforge");
  else if (lower.contains("forge"))
    loaders.emplace_back("forge");
  if (lower.contains("fabric")) loaders.emplace_back("fabric");
  if (lower.contains("quilt")) loaders.emplace_back("quilt");
  return loaders;
}

// "1.20.1" splits into 1, 20 and 1 and passes, and so does "26.1". "24w14a" has a single piece,
// "1.21-pre1" has a piece with other characters, and "2.0" has a first number outside the accepted
// range, so these fail.
bool is_minecraft_release_version(std::string_view version) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t dot = version.find('.', start);
    pieces.push_back(version.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (pieces.size() < 2 || pieces.size() > 3) return false;
  if (!std::all_of(pieces.begin(), pieces.end(), all_digits)) return false;
  const std::string_view first = pieces.front();
  std::uint32_t major = 0;
  // A digit run too large for 32 bits gives an error here and is rejected instead of wrapping
  // round.
  const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), major);
  if (first.empty() || error != std::errc{} || end != first.data() + first.size()) return false;
  return major == 1 || major > 19;
}

std::string mod_files_path(std::uint32_t mod_id, std::string_view game_version,
                           std::string_view loader) {
  const std::string_view version = infra::text::trim(game_version);
  std::vector<std::string> query{"pageSize=" + std::to_string(FILES_PAGE_SIZE)};
  // The loader filter is sent only together with a version. For project 42 with a blank version
  // and "forge", the path is "/mods/42/files?pageSize=50". A loader without a known code is left
  // out silently.
  if (!version.empty()) {
    query.push_back("gameVersion=" + infra::api_base::percent_encode(version));
    if (const auto code = mod_loader_code(loader))
      query.push_back("modLoaderType=" + std::to_string(*code));
  }
  return "/mods/" + std::to_string(mod_id) + "/files?" + join_query(query);
}

std::expected<std::vector<CurseforgeFileHit>, std::string> curseforge_get_mod_files(
    std::uint32_t mod_id, std::string_view game_version, std::string_view loader) {
  auto answer = TRY(cf_get_json<CfModFilesResponse>(mod_files_path(mod_id, game_version, loader)));
  std::vector<CurseforgeFileHit> files;
  files.reserve(answer.data.size());
  for (CfFile& file : answer.data) files.push_back(file_hit_of(file));
  // Sorts just the one page received. Files with equal dates keep the order of the answer.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.file_date > b.file_date; });
  return files;
}

std::expected<std::vector<CurseforgeCategoryHit>, std::string> curseforge_list_categories(
    std::string_view content_type) {
  const std::uint32_t class_id = TRY(class_id_for_content_type(content_type));
  auto answer = TRY(cf_get_json<CfApiResponse<std::vector<CfCategory>>>(
      "/categories?gameId=" + std::to_string(MINECRAFT_GAME_ID) +
      "&classId=" + std::to_string(class_id)));
  // The lower-cased name is stored beside each hit, so it is computed once per category and not
  // during each comparison.
  std::vector<std::pair<std::string, CurseforgeCategoryHit>> keyed;
  for (CfCategory& category : answer.data) {
    if (!kept_category(category, class_id)) continue;
    // The key first: the hit takes the name away.
    std::string key = infra::text::unicode_lower(category.name);
    keyed.emplace_back(std::move(key), category_hit_of(category));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CurseforgeCategoryHit> categories;
  for (auto& [name, hit] : keyed) {
    // Looks only at the last kept hit, so a repeated id is dropped when the sort has put its
    // entries next to each other; the first one stays.
    if (!categories.empty() && categories.back().id == hit.id) continue;
    categories.push_back(std::move(hit));
  }
  return categories;
}

// The order of the answer is kept, as nothing is sorted here.
std::expected<std::vector<std::string>, std::string> curseforge_list_minecraft_versions() {
  auto answer =
      TRY(cf_get_json<CfApiResponse<std::vector<CfMinecraftVersion>>>("/minecraft/version"));
  std::vector<std::string> versions;
  for (CfMinecraftVersion& entry : answer.data)
    if (is_minecraft_release_version(entry.version_string))
      versions.push_back(std::move(entry.version_string));
  return versions;
}

}  // namespace services::curseforge
