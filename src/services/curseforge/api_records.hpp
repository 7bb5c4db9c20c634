/*
 * Describes the shapes of CurseForge answers as plain structs, each with a json_fields() table
 * that ties a JSON key to a member. The larger records nest the smaller ones: a search answer
 * holds projects, which hold authors, links, categories and screenshots, and a file listing holds
 * files with their game versions. The structs have no behaviour of their own, so filtering,
 * sorting and conversion are left to the code that receives them.
 */
#pragma once
// The CurseForge API's JSON records as the launcher's API proxy passes them through. Only the
// keys listed here are read; the rest are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "models/curseforge_api.hpp"

namespace services::curseforge {

using models::curseforge::CfApiResponse;
using models::curseforge::CfLogo;

// All three numbers start at zero and are listed with json::defaulted, while the enclosing search
// answer lists the pagination object itself with json::field.
struct CfPagination {
  std::uint32_t index = 0;
  std::uint32_t page_size = 0;
  std::uint32_t total_count = 0;

  // json_name repeats the struct's name, here and in the other records. It is separate from the
  // JSON keys, so it plays no part in how the members are matched to them.
  static constexpr std::string_view json_name = "CfPagination";
  static constexpr auto json_fields() {
    // The quoted key must match the service's spelling, "pageSize" here, while the member may
    // follow the project's own naming. A new member also needs an entry in this tuple, or it is
    // not tied to any key.
    return std::tuple{json::defaulted("index", &CfPagination::index),
                      json::defaulted("pageSize", &CfPagination::page_size),
                      json::defaulted("totalCount", &CfPagination::total_count)};
  }
};

struct CfAuthor {
  std::string name;

  static constexpr std::string_view json_name = "CfAuthor";
  static constexpr auto json_fields() { return std::tuple{json::field("name", &CfAuthor::name)}; }
};

// Each link is optional on its own, so a project can have a website and no wiki. Check a member
// before reading it, even when the links object is present.
struct CfModLinks {
  std::optional<std::string> website_url;
  std::optional<std::string> wiki_url;
  std::optional<std::string> issues_url;
  std::optional<std::string> source_url;

  static constexpr std::string_view json_name = "CfModLinks";
  static constexpr auto json_fields() {
    return std::tuple{json::field("websiteUrl", &CfModLinks::website_url),
                      json::field("wikiUrl", &CfModLinks::wiki_url),
                      json::field("issuesUrl", &CfModLinks::issues_url),
                      json::field("sourceUrl", &CfModLinks::source_url)};
  }
};

// The three optional members matter to the category list, where a missing value differs from zero
// or false. For example, a category without parent_category_id is kept by kept_category in
// catalog.cpp, while one whose parent id is 0 has to match the class through one of its ids.
struct CfCategory {
  std::uint32_t id = 0;
  std::string name;
  std::string slug;
  std::optional<std::string> icon_url;
  std::optional<std::uint32_t> class_id;
  std::optional<std::uint32_t> parent_category_id;
  std::optional<bool> is_class;

  static constexpr std::string_view json_name = "CfCategory";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CfCategory::id),
                      json::field("name", &CfCategory::name),
                      json::defaulted("slug", &CfCategory::slug),
                      json::field("iconUrl", &CfCategory::icon_url),
                      json::field("classId", &CfCategory::class_id),
                      json::field("parentCategoryId", &CfCategory::parent_category_id),
                      json::field("isClass", &CfCategory::is_class)};
  }
};

// Nothing here is certain to be present, not even the address of the full picture, so code showing
// a screenshot has to cope with each member being empty.
struct CfScreenshot {
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::optional<std::string> thumbnail_url;

  static constexpr std::string_view json_name = "CfScreenshot";
  static constexpr auto json_fields() {
    return std::tuple{json::field("title", &CfScreenshot::title),
                      json::field("url", &CfScreenshot::url),
                      json::field("thumbnailUrl", &CfScreenshot::thumbnail_url)};
  }
};

// Logo and links are optional objects, whereas authors, categories and screenshots are lists that
// may simply be empty. Of the lists, authors is the one declared with json::field instead of
// json::defaulted.
struct CfMod {
  std::uint32_t id = 0;
  std::string slug;
  std::string name;
  std::string summary;
  std::string description;
  // Wider than the ids because a 32-bit counter would end at 4,294,967,295.
  std::uint64_t download_count = 0;
  std::uint32_t class_id = 0;
  std::vector<CfAuthor> authors;
  std::optional<CfLogo> logo;
  std::optional<CfModLinks> links;
  std::vector<CfCategory> categories;
  std::vector<CfScreenshot> screenshots;

  static constexpr std::string_view json_name = "CfMod";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CfMod::id),
                      json::field("slug", &CfMod::slug),
                      json::field("name", &CfMod::name),
                      json::field("summary", &CfMod::summary),
                      json::defaulted("description", &CfMod::description),
                      json::field("downloadCount", &CfMod::download_count),
                      json::field("classId", &CfMod::class_id),
                      json::field("authors", &CfMod::authors),
                      json::field("logo", &CfMod::logo),
                      json::field("links", &CfMod::links),
                      json::defaulted("categories", &CfMod::categories),
                      json::defaulted("screenshots", &CfMod::screenshots)};
  }
};

struct CfSearchModsResponse {
  std::vector<CfMod> data;
  CfPagination pagination;

  static constexpr std::string_view json_name = "CfSearchModsResponse";
  static constexpr auto json_fields() {
    return std::tuple{json::field("data", &CfSearchModsResponse::data),
                      json::field("pagination", &CfSearchModsResponse::pagination)};
  }
};

// The version may be absent, and file_hit_of in catalog.cpp skips such entries when it collects
// versions from this list.
struct CfSortableGameVersion {
  std::optional<std::string> game_version;

  static constexpr std::string_view json_name = "CfSortableGameVersion";
  static constexpr auto json_fields() {
    return std::tuple{json::field("gameVersion", &CfSortableGameVersion::game_version)};
  }
};

// Game versions can come in two forms: the plain list is preferred, and the sortable one is the
// fallback when the plain list is empty.
struct CfFile {
  std::uint32_t id = 0;
  std::string display_name;
  std::string file_name;
  // Optional, so a file can be listed without a direct download address. The catalog passes this
  // state on to its own result unchanged.
  std::optional<std::string> download_url;
  std::vector<std::string> game_versions;
  std::vector<CfSortableGameVersion> sortable_game_versions;
  // Kept as text and never parsed here. The catalog orders files by comparing these strings, which
  // matches time order as long as the dates share one fixed-width, year-first format.
  std::string file_date;

  static constexpr std::string_view json_name = "CfFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CfFile::id),
                      json::field("displayName", &CfFile::display_name),
                      json::field("fileName", &CfFile::file_name),
                      json::field("downloadUrl", &CfFile::download_url),
                      json::defaulted("gameVersions", &CfFile::game_versions),
                      json::defaulted("sortableGameVersions", &CfFile::sortable_game_versions),
                      json::field("fileDate", &CfFile::file_date)};
  }
};

// Has no pagination member, so a caller cannot learn from this record whether more files exist
// beyond the page it asked for.
struct CfModFilesResponse {
  std::vector<CfFile> data;

  static constexpr std::string_view json_name = "CfModFilesResponse";
  static constexpr auto json_fields() {
    return std::tuple{json::field("data", &CfModFilesResponse::data)};
  }
};

// Describes one element, not the whole answer: the catalog reads a vector of these inside
// CfApiResponse.
struct CfMinecraftVersion {
  std::string version_string;

  static constexpr std::string_view json_name = "CfMinecraftVersion";
  static constexpr auto json_fields() {
    return std::tuple{json::field("versionString", &CfMinecraftVersion::version_string)};
  }
};

}  // namespace services::curseforge
