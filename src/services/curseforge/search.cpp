/*
 * Turns the page's search request into a proxy path, sends it and reshapes the answer into the
 * page's records; a second entry point does the same for a single project. Input is normalised
 * while the path is built: numbers are brought into range, text is trimmed and percent-encoded,
 * and filters that do not apply are left out. An unknown content type is the one input refused,
 * and that happens before any request. API records are local to each call, so their strings are
 * moved into the result rather than copied.
 */
#include "services/curseforge/search.hpp"

#include <utility>
#include <vector>

#include "infra/api_base.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/curseforge/api_records.hpp"
#include "services/curseforge/proxy_client.hpp"
#include "services/curseforge/shaping.hpp"

namespace services::curseforge {
namespace {

// Bounds of the page size sent: a request for 0 asks for 1, and one for 200 asks for 50.
constexpr std::uint32_t SMALLEST_PAGE = 1;
constexpr std::uint32_t LARGEST_PAGE = 50;
// A sort field value; the 6 returned for "mod" and the 6 for "neoforge" below belong to other
// parameters and are unrelated to it.
constexpr std::uint32_t DEFAULT_SORT_FIELD = 6;

// Lets through the listed values and replaces anything else, so 11 stays 11 while 7 or no value
// becomes 6.
std::uint32_t sent_sort_field(std::optional<std::uint8_t> asked) {
  if (!asked) return DEFAULT_SORT_FIELD;
  switch (*asked) {
    case 1:
    case 2:
    case 3:
    case 11:
      return *asked;
    default:
      return DEFAULT_SORT_FIELD;
  }
}

// Takes the record by mutable reference because it moves the strings out; `mod` must not be read
// for its slug, name or summary afterwards.
CurseforgeModHit hit_of(CfMod& mod) {
  return CurseforgeModHit{.id = mod.id,
                          .slug = std::move(mod.slug),
                          .name = std::move(mod.name),
                          .summary = std::move(mod.summary),
                          .download_count = mod.download_count,
                          .thumbnail_url = thumbnail_of(mod.logo),
                          .author = author_of(mod.authors),
                          .class_id = mod.class_id};
}

}  // namespace

// The match is exact and case-sensitive: "mod" gives 6, while "Mod" is an error that quotes the
// text received.
std::expected<std::uint32_t, std::string> class_id_for_content_type(std::string_view content_type) {
  if (content_type == "mod") return 6;
  if (content_type == "resourcepack") return 12;
  if (content_type == "shader") return 6552;
  if (content_type == "modpack") return 4471;
  return std::unexpected("Неизвестный тип контента CurseForge: " + std::string(content_type) +
                         ". Ожидается mod, resourcepack, shader или modpack.");
}

// An unknown or empty loader is no error, unlike an unknown content type: it gives no code, and
// the search runs without a loader filter.
std::optional<std::uint32_t> mod_loader_code(std::string_view loader) {
  if (loader == "forge") return 1;
  if (loader == "fabric") return 4;
  if (loader == "quilt") return 5;
  if (loader == "neoforge") return 6;
  return std::nullopt;
}

std::expected<std::string, std::string> search_path(const SearchRequest& request) {
  const std::uint32_t class_id = TRY(class_id_for_content_type(request.content_type));
  const std::uint32_t page_size = request.page_size < SMALLEST_PAGE  ? SMALLEST_PAGE
                                  : request.page_size > LARGEST_PAGE ? LARGEST_PAGE
                                                                     : request.page_size;
  // These six are sent with every search; the optional filters are appended after them.
  std::vector<std::string> query{"gameId=" + std::to_string(MINECRAFT_GAME_ID),
                                 "classId=" + std::to_string(class_id),
                                 "index=" + std::to_string(request.index),
                                 "pageSize=" + std::to_string(page_size),
                                 "sortField=" + std::to_string(sent_sort_field(request.sort_field)),
                                 "sortOrder=desc"};
  // Trimmed before the emptiness test, so a filter of spaces adds no parameter; encoding keeps
  // characters such as "&" from splitting the query.
  const std::string_view filter = infra::text::trim(request.search_filter);
  if (!filter.empty()) query.push_back("searchFilter=" + infra::api_base::percent_encode(filter));
  const std::string_view version = infra::text::trim(request.game_version);
  if (!version.empty()) query.push_back("gameVersion=" + infra::api_base::percent_encode(version));
  // Both an absent category and 0 mean no category filter.
  if (request.category_id && *request.category_id != 0)
    query.push_back("categoryId=" + std::to_string(*request.category_id));
  // The loader is sent only for mods and only along with a game version. "fabric" with "mod" and
  // "1.20.1" adds modLoaderType=4; the same loader with "shader", or with a blank version, adds
  // nothing.
  if (const auto code = mod_loader_code(request.loader);
      code && request.content_type == "mod" && !version.empty())
    query.push_back("modLoaderType=" + std::to_string(*code));
  return "/mods/search?" + join_query(query);
}

std::expected<CurseforgeSearchResult, std::string> curseforge_search_mods(
    const SearchRequest& request) {
  // TRY ends the call here for an unknown content type, so nothing is sent.
  const std::string path = TRY(search_path(request));
  CfSearchModsResponse answer = TRY(cf_get_json<CfSearchModsResponse>(path));
  CurseforgeSearchResult result{.hits = {},
                                .index = answer.pagination.index,
                                .page_size = answer.pagination.page_size,
                                .total_count = answer.pagination.total_count};
  result.hits.reserve(answer.data.size());
  // Not const, since hit_of empties the strings of each record; `answer` is dropped on return.
  for (CfMod& mod : answer.data) result.hits.push_back(hit_of(mod));
  return result;
}

std::expected<CurseforgeModDetails, std::string> curseforge_get_mod(std::uint32_t mod_id) {
  auto answer = TRY(cf_get_json<CfApiResponse<CfMod>>("/mods/" + std::to_string(mod_id)));
  CfMod& mod = answer.data;
  // The links and lists start empty and are filled below, where each depends on what the record
  // holds.
  CurseforgeModDetails details{.id = mod.id,
                               .name = std::move(mod.name),
                               .summary = std::move(mod.summary),
                               .description = std::move(mod.description),
                               .download_count = mod.download_count,
                               .thumbnail_url = thumbnail_of(mod.logo),
                               .author = author_of(mod.authors),
                               .website_url = {},
                               .wiki_url = {},
                               .issues_url = {},
                               .source_url = {},
                               .categories = {},
                               .screenshots = {}};
  // Without a links group the four addresses stay absent and reach the page as null.
  if (mod.links) {
    details.website_url = std::move(mod.links->website_url);
    details.wiki_url = std::move(mod.links->wiki_url);
    details.issues_url = std::move(mod.links->issues_url);
    details.source_url = std::move(mod.links->source_url);
  }
  for (CfCategory& category : mod.categories)
    details.categories.push_back(category_hit_of(category));
  // Keeps the API's order and skips the screenshots for which screenshot_of gives nothing.
  for (const CfScreenshot& shot : mod.screenshots)
    if (auto kept = screenshot_of(shot)) details.screenshots.push_back(std::move(*kept));
  return details;
}

}  // namespace services::curseforge
