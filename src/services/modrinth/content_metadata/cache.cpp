/*
 * Keeps item metadata between runs as one JSON file per category inside the instance folder.
 * Reading treats every problem as an empty cache, while saving reports its failures, so a damaged
 * file costs only the stored entries and is replaced by the next successful save.
 */
#include "services/modrinth/content_metadata/cache.hpp"

#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"

namespace services::modrinth::content_metadata {

namespace fs = std::filesystem;

fs::path metadata_cache_path(const fs::path& instance_folder, std::string_view category) {
  return instance_folder / ".launcher" / "item-metadata" / (std::string(category) + ".json");
}

CacheEntries load_cache(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  const auto text = infra::file_text::read_text(path, infra::file_text::File::metadata_cache);
  if (!text) return {};
  auto file = json::read<MetadataCacheFile>(*text);
  if (!file) return {};
  return std::move(file->entries);
}

std::expected<void, std::string> save_cache(const fs::path& path, const CacheEntries& entries) {
  std::error_code ec;
  // A folder that already exists is not an error. For a path without a parent nothing is created
  // and the error code stays clear.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку кеша метаданных: " + ec.message());
  const std::string text = json::write_pretty(MetadataCacheFile{entries});
  if (auto written = infra::fs_atomic::replace_whole(path, text); !written)
    return std::unexpected("Не удалось записать кеш метаданных: " + written.error());
  return {};
}

// The SHA-1 is left out: it belongs to the stored entry and has no place in the result.
types::ProfileItemMetadata cached_to_metadata(std::string_view name, const CachedEntry& entry) {
  return {.filename = std::string(name),
          .title = entry.title,
          .icon_url = entry.icon_url,
          .icon_data_uri = entry.icon_data_uri,
          .source = entry.source};
}

}  // namespace services::modrinth::content_metadata
