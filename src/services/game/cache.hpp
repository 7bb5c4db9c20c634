#pragma once
// The launcher's cache folder (launcher data folder / "cache"): temporary downloads and cached
// avatars. Creating, measuring, clearing, and carrying the caches of earlier releases into it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace services::game::cache {

// Paths only; none of these creates its folder.
std::expected<std::filesystem::path, std::string> tmp_cache_dir();

// Folders of the temporary cache where a downloaded modpack waits while it is imported.
inline constexpr std::string_view MODRINTH_PACKS_FOLDER = "modrinth_modpacks";
inline constexpr std::string_view CURSEFORGE_PACKS_FOLDER = "curseforge_modpacks";
// The folder `name` of the temporary cache, made with its parents; "Не удалось создать
// temp-папку: …".
std::expected<std::filesystem::path, std::string> make_tmp_cache_folder(std::string_view name);
// Removes the packs that no running import holds from those folders: what a failed try of an
// earlier program left, or one that was killed. Run at start-up.
void remove_abandoned_packs();
std::expected<std::filesystem::path, std::string> avatars_mc_cache_dir();
std::expected<std::filesystem::path, std::string> avatars_ely_cache_dir();

// Creates cache/avatars/ely, cache/avatars/mc and cache/tmp, then migrates the legacy caches.
std::expected<void, std::string> ensure_launcher_cache_layout();
std::expected<void, std::string> migrate_legacy_launcher_cache();

// Copies what `target` lacks from `source`; existing files win and nothing is removed.
std::expected<void, std::string> copy_tree_merge(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

struct SizeAndCount {
  std::uint64_t bytes = 0;
  std::uint32_t files = 0;
};
// Regular files below `path`, links neither followed nor counted; saturating. Never fails.
SizeAndCount dir_size_and_count(const std::filesystem::path& path);

// Bytes of all regular files under the cache folder, after the layout step.
std::expected<std::uint64_t, std::string> get_launcher_cache_size();
// What a clear left because a job still uses it: a download that is still written or a pack
// whose import still runs, of this process or of another.
struct ClearedCache {
  std::uint32_t kept_files = 0;
  std::uint64_t kept_bytes = 0;

  static constexpr std::string_view json_name = "ClearedCache";
  static constexpr auto json_fields() {
    return std::tuple{json::field("keptFiles", &ClearedCache::kept_files),
                      json::field("keptBytes", &ClearedCache::kept_bytes)};
  }
};
// Deletes what the cache folder holds but the files of running jobs (held locked by their
// owner, or a temporary file of a process that still runs) and the folders they lie in, then
// rebuilds its empty layout.
std::expected<ClearedCache, std::string> clear_launcher_cache();

}  // namespace services::game::cache
