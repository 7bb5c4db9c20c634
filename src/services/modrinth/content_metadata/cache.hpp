#pragma once
// The per-instance, per-category cache of item metadata: what was found for each content file,
// with the file's SHA-1, in ".launcher/item-metadata/{category}.json" of the instance folder.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth::content_metadata {

struct CachedEntry {
  std::string sha1;
  std::optional<std::string> title;
  std::optional<std::string> icon_url;
  std::optional<std::string> icon_data_uri;
  std::optional<std::string> source;  // absent for an entry made from the file's contents

  static constexpr std::string_view json_name = "CachedEntry";
  static constexpr auto json_fields() {
    using E = CachedEntry;
    return std::tuple{json::field("sha1", &E::sha1), json::omitted_if_none("title", &E::title),
                      json::omitted_if_none("icon_url", &E::icon_url),
                      json::omitted_if_none("icon_data_uri", &E::icon_data_uri),
                      json::omitted_if_none("source", &E::source)};
  }
};

// Display name → entry.
using CacheEntries = std::map<std::string, CachedEntry>;

struct MetadataCacheFile {
  CacheEntries entries;

  static constexpr std::string_view json_name = "MetadataCacheFile";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("entries", &MetadataCacheFile::entries)};
  }
};

std::filesystem::path metadata_cache_path(const std::filesystem::path& instance_folder,
                                          std::string_view category);

// Never fails: a missing, unreadable or malformed file is an empty cache.
CacheEntries load_cache(const std::filesystem::path& path);

// Written whole to a temporary file and renamed over the cache, so overlapping runs never leave
// a garbled file: the later save wins.
std::expected<void, std::string> save_cache(const std::filesystem::path& path,
                                            const CacheEntries& entries);

types::ProfileItemMetadata cached_to_metadata(std::string_view name, const CachedEntry& entry);

}  // namespace services::modrinth::content_metadata
