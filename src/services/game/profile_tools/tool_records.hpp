/*
 * Each struct describes its own JSON shape: json_fields() returns a tuple that ties a key to a
 * member pointer, so the record code can walk the members without knowing the type. A member
 * missing from the tuple is missing from that description, so a new field has to be added in both
 * places. ProfileDiskUsage nests ProfileDiskFolderUsage, which therefore carries a description of
 * its own.
 */
#pragma once
// Answers of the instance tools, with the page's camelCase keys.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::game::profile_tools {

struct ProfileWorldInfo {
  std::string name;
  std::string path;
  std::uint64_t size_bytes = 0;
  // Optional, so that a world without a known time stays distinct from one with time 0.
  std::optional<std::uint64_t> last_played;

  static constexpr std::string_view json_name = "ProfileWorldInfo";
  static constexpr auto json_fields() {
    using W = ProfileWorldInfo;
    return std::tuple{json::field("name", &W::name), json::field("path", &W::path),
                      json::field("sizeBytes", &W::size_bytes),
                      json::field("lastPlayed", &W::last_played)};
  }
};

struct ProfileDiskFolderUsage {
  std::string id;
  std::string name;
  std::uint64_t size_bytes = 0;
  // Holds up to 4,294,967,295 files; byte sizes take 64 bits because a folder can easily pass the
  // 4 GiB that 32 bits can count.
  std::uint32_t file_count = 0;
  bool cleanable = false;

  static constexpr std::string_view json_name = "ProfileDiskFolderUsage";
  static constexpr auto json_fields() {
    using F = ProfileDiskFolderUsage;
    return std::tuple{json::field("id", &F::id), json::field("name", &F::name),
                      json::field("sizeBytes", &F::size_bytes),
                      json::field("fileCount", &F::file_count),
                      json::field("cleanable", &F::cleanable)};
  }
};

struct ProfileDiskUsage {
  std::uint64_t total_bytes = 0;
  std::vector<ProfileDiskFolderUsage> folders;

  static constexpr std::string_view json_name = "ProfileDiskUsage";
  static constexpr auto json_fields() {
    return std::tuple{json::field("totalBytes", &ProfileDiskUsage::total_bytes),
                      json::field("folders", &ProfileDiskUsage::folders)};
  }
};

struct ProfileCleanupResult {
  std::uint64_t freed_bytes = 0;
  std::vector<std::string> removed;

  static constexpr std::string_view json_name = "ProfileCleanupResult";
  static constexpr auto json_fields() {
    return std::tuple{json::field("freedBytes", &ProfileCleanupResult::freed_bytes),
                      json::field("removed", &ProfileCleanupResult::removed)};
  }
};

}  // namespace services::game::profile_tools
