/*
 * Plain records that shaping code fills and the JSON layer turns into objects for the page. Each
 * type carries its own description: json_name names it, and json_fields pairs every key with a
 * member pointer. The keys are a contract with the page, so a member can be renamed freely while
 * its key must stay. A new member reaches the page only once it is also added to the tuple.
 */
#pragma once
// What the page's CurseForge browser receives: camelCase records, null for an absent value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::curseforge {

// One row of a search answer, built by hit_of in search.cpp with designated initializers. C++
// requires those in declaration order, so moving a member here means moving it there too.
struct CurseforgeModHit {
  std::uint32_t id = 0;
  std::string slug;
  std::string name;
  std::string summary;
  // 64 bits wide, unlike the ids, so a download total above 4294967295 still fits.
  std::uint64_t download_count = 0;
  // Without a logo to show the key is still sent: "thumbnailUrl": null.
  std::optional<std::string> thumbnail_url;
  std::string author;
  std::uint32_t class_id = 0;

  static constexpr std::string_view json_name = "CurseforgeModHit";
  // Member pointers let one description serve any instance of the type; the key text is free of
  // the C++ name, as in "downloadCount" for download_count.
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CurseforgeModHit::id),
                      json::field("slug", &CurseforgeModHit::slug),
                      json::field("name", &CurseforgeModHit::name),
                      json::field("summary", &CurseforgeModHit::summary),
                      json::field("downloadCount", &CurseforgeModHit::download_count),
                      json::field("thumbnailUrl", &CurseforgeModHit::thumbnail_url),
                      json::field("author", &CurseforgeModHit::author),
                      json::field("classId", &CurseforgeModHit::class_id)};
  }
};

// One page of hits with its place in the whole result.
struct CurseforgeSearchResult {
  std::vector<CurseforgeModHit> hits;
  // This and the next two numbers are copied from the pagination of the answer, not from the
  // request. If 200 per page is asked, the request carries 50 and the page sees whatever size the
  // answer states.
  std::uint32_t index = 0;
  std::uint32_t page_size = 0;
  std::uint32_t total_count = 0;

  static constexpr std::string_view json_name = "CurseforgeSearchResult";
  static constexpr auto json_fields() {
    return std::tuple{json::field("hits", &CurseforgeSearchResult::hits),
                      json::field("index", &CurseforgeSearchResult::index),
                      json::field("pageSize", &CurseforgeSearchResult::page_size),
                      json::field("totalCount", &CurseforgeSearchResult::total_count)};
  }
};

// Used on its own and as an element of CurseforgeModDetails::categories, so a changed key shows up
// in the details record as well.
struct CurseforgeCategoryHit {
  std::uint32_t id = 0;
  std::string name;
  std::string slug;
  // Null in the JSON when the category has no icon link.
  std::optional<std::string> icon_url;

  static constexpr std::string_view json_name = "CurseforgeCategoryHit";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CurseforgeCategoryHit::id),
                      json::field("name", &CurseforgeCategoryHit::name),
                      json::field("slug", &CurseforgeCategoryHit::slug),
                      json::field("iconUrl", &CurseforgeCategoryHit::icon_url)};
  }
};

// One picture of a project: the link is required, while the title may be absent and is then null.
struct CurseforgeScreenshot {
  std::string url;
  std::optional<std::string> title;

  static constexpr std::string_view json_name = "CurseforgeScreenshot";
  static constexpr auto json_fields() {
    return std::tuple{json::field("url", &CurseforgeScreenshot::url),
                      json::field("title", &CurseforgeScreenshot::title)};
  }
};

// The full record of one project, filled by curseforge_get_mod in two steps: the direct fields by
// designated initializers in this order, then the links and lists.
struct CurseforgeModDetails {
  std::uint32_t id = 0;
  std::string name;
  std::string summary;
  std::string description;
  std::uint64_t download_count = 0;
  std::optional<std::string> thumbnail_url;
  std::string author;
  // This and the three links after it come from one optional group of the API record; when the
  // group is absent all four are null.
  std::optional<std::string> website_url;
  std::optional<std::string> wiki_url;
  std::optional<std::string> issues_url;
  std::optional<std::string> source_url;
  // An empty list when the project has no categories, not null, since the member is not optional.
  std::vector<CurseforgeCategoryHit> categories;
  // May be shorter than the API's list, because entries that screenshot_of rejects are left out.
  std::vector<CurseforgeScreenshot> screenshots;

  static constexpr std::string_view json_name = "CurseforgeModDetails";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CurseforgeModDetails::id),
                      json::field("name", &CurseforgeModDetails::name),
                      json::field("summary", &CurseforgeModDetails::summary),
                      json::field("description", &CurseforgeModDetails::description),
                      json::field("downloadCount", &CurseforgeModDetails::download_count),
                      json::field("thumbnailUrl", &CurseforgeModDetails::thumbnail_url),
                      json::field("author", &CurseforgeModDetails::author),
                      json::field("websiteUrl", &CurseforgeModDetails::website_url),
                      json::field("wikiUrl", &CurseforgeModDetails::wiki_url),
                      json::field("issuesUrl", &CurseforgeModDetails::issues_url),
                      json::field("sourceUrl", &CurseforgeModDetails::source_url),
                      json::field("categories", &CurseforgeModDetails::categories),
                      json::field("screenshots", &CurseforgeModDetails::screenshots)};
  }
};

// One downloadable file of a project as the page lists it.
struct CurseforgeFileHit {
  std::uint32_t id = 0;
  std::string display_name;
  std::string file_name;
  // Optional, so the page has to cope with a file that has no direct link.
  std::optional<std::string> download_url;
  // Kept apart from `loaders`, so the page receives two lists under two keys.
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  // Held as text; this record does no date parsing.
  std::string file_date;

  static constexpr std::string_view json_name = "CurseforgeFileHit";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CurseforgeFileHit::id),
                      json::field("displayName", &CurseforgeFileHit::display_name),
                      json::field("fileName", &CurseforgeFileHit::file_name),
                      json::field("downloadUrl", &CurseforgeFileHit::download_url),
                      json::field("gameVersions", &CurseforgeFileHit::game_versions),
                      json::field("loaders", &CurseforgeFileHit::loaders),
                      json::field("fileDate", &CurseforgeFileHit::file_date)};
  }
};

}  // namespace services::curseforge
