#pragma once
// Backups of an instance: ZIP files under game root / backups / {instance id}, each starting
// with the entry "quarnel-backup.json". The records, names and lookups shared by creating,
// listing and restoring them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "models/profile.hpp"

namespace services::game::profile_backups {

inline constexpr std::string_view kManifestEntry = "quarnel-backup.json";
// Bound on the JSON documents read from an archive (manifest, config).
inline constexpr std::uint64_t kMaxDocumentBytes = 16u << 20;
// Within a large file (a world's region, a big jar) a backup's and a restore's figures also move
// every so many bytes, so that a job card does not stand still for a minute on one file.
inline constexpr std::uint64_t kProgressStepBytes = 16ull << 20;

struct BackupManifest {
  std::uint32_t version = 1;
  std::string profile_id;
  std::string profile_name;
  std::uint64_t created_at = 0;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;

  static constexpr std::string_view json_name = "BackupManifest";
  static constexpr auto json_fields() {
    using M = BackupManifest;
    return std::tuple{json::field("version", &M::version),
                      json::field("profile_id", &M::profile_id),
                      json::field("profile_name", &M::profile_name),
                      json::field("created_at", &M::created_at),
                      json::field("game_version", &M::game_version),
                      json::field("loader", &M::loader),
                      json::field("loader_version", &M::loader_version)};
  }
};

struct ProfileBackupInfo {
  std::string id;
  std::string profile_id;
  std::uint64_t created_at = 0;
  std::uint64_t size_bytes = 0;
  std::string path;
  std::string profile_name;

  static constexpr std::string_view json_name = "ProfileBackupInfo";
  static constexpr auto json_fields() {
    using I = ProfileBackupInfo;
    return std::tuple{json::field("id", &I::id),
                      json::field("profile_id", &I::profile_id),
                      json::field("created_at", &I::created_at),
                      json::field("size_bytes", &I::size_bytes),
                      json::field("path", &I::path),
                      json::field("profile_name", &I::profile_name)};
  }
};

// True for a plain name: not empty, ".", ".." and without "/" or "\".
bool is_plain_name(std::string_view id);

// game root / backups / id; the folder is not created.
std::expected<std::filesystem::path, std::string> profile_backups_dir(std::string_view profile_id);

// YYYY-MM-DD_HH-MM-SS of the UTC time.
std::string format_backup_id(std::uint64_t unix_seconds);

// Top-level logs, cache, .cache and crash-reports (ASCII case ignored) stay out of backups.
bool should_skip_entry(std::string_view relative_path);

// config.json of the folder, without the ".bak" fallback.
std::expected<models::profile::InstanceConfig, std::string> load_instance_config(
    const std::filesystem::path& instance_folder);

// None when the path is not a regular file.
std::optional<ProfileBackupInfo> backup_info_from_path(std::string_view profile_id,
                                                       const std::filesystem::path& file);

// {id}.zip, else the first file of the folder whose name without its last extension is the id.
std::expected<std::filesystem::path, std::string> find_backup(std::string_view profile_id,
                                                              std::string_view backup_id);

}  // namespace services::game::profile_backups
