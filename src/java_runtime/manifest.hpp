#pragma once
// The Mojang Java runtime index and a component's file manifest, and how the manifest's entries
// become files and folders of a runtime.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "infra/http.hpp"
#include "json/record.hpp"

namespace java_runtime {

struct ManifestUrl {
  std::string url;
  static constexpr std::string_view json_name = "ManifestUrl";
  static constexpr auto json_fields() { return std::tuple{json::field("url", &ManifestUrl::url)}; }
};

struct IndexEntry {
  ManifestUrl manifest;
  static constexpr std::string_view json_name = "IndexEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("manifest", &IndexEntry::manifest)};
  }
};

// platform → component → entries.
using JavaIndex = std::map<std::string, std::map<std::string, std::vector<IndexEntry>>>;

struct RawFile {
  std::string url;
  std::string sha1;
  std::uint64_t size = 0;
  static constexpr std::string_view json_name = "RawFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("url", &RawFile::url), json::field("sha1", &RawFile::sha1),
                      json::field("size", &RawFile::size)};
  }
};

struct Downloads {
  std::optional<RawFile> raw;
  static constexpr std::string_view json_name = "Downloads";
  static constexpr auto json_fields() { return std::tuple{json::field("raw", &Downloads::raw)}; }
};

struct FileEntry {
  std::optional<std::string> type;
  bool executable = false;
  std::optional<Downloads> downloads;
  static constexpr std::string_view json_name = "FileEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("type", &FileEntry::type),
                      json::defaulted("executable", &FileEntry::executable),
                      json::field("downloads", &FileEntry::downloads)};
  }
};

struct FileManifest {
  std::map<std::string, FileEntry> files;
  static constexpr std::string_view json_name = "FileManifest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("files", &FileManifest::files)};
  }
};

inline constexpr std::string_view INDEX_PATH =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// The index URL on the configured piston-meta service.
std::string index_url();

// The platform this host asks the index for ("linux" here, "mac-os-arm64" on macOS).
std::string_view runtime_platform();

// Fetches the index, then the component's manifest. Platforms missing from the index fall back
// to "gamecore"; a missing component or entry fails with "Java не найдена для {platform}/{c}".
std::expected<FileManifest, std::string> fetch_file_manifest(const infra::http::Client& client,
                                                             std::string_view component);

enum class EntryKind { file, directory, skipped };

// A raw download makes a file whatever the type; a "directory" without downloads a folder;
// everything else (links included: they are never created) is skipped.
EntryKind entry_kind(const FileEntry& entry);

// The entry's place inside the runtime folder; none for a path that is empty, absolute or has
// a ".." component, so nothing is ever written outside the folder.
std::optional<std::filesystem::path> entry_target(const std::filesystem::path& runtime_folder,
                                                  std::string_view relative_path);

// The manifest's entries, "lib/" first, then "conf/", then the rest.
std::vector<std::pair<std::string, FileEntry>> install_order(const FileManifest& manifest);

}  // namespace java_runtime
