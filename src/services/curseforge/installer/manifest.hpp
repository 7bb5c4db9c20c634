#pragma once
// "manifest.json" of a CurseForge modpack: the game version, the loaders and the files to fetch.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::curseforge::installer {

// The manifest is text; anything larger is not a manifest.
inline constexpr std::uint64_t MAX_MANIFEST_BYTES = 16ull << 20;

struct ManifestModLoader {
  std::string id;  // loader and version joined by a dash, such as forge-47.2.0
  bool primary = false;

  static constexpr std::string_view json_name = "ManifestModLoader";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &ManifestModLoader::id),
                      json::defaulted("primary", &ManifestModLoader::primary)};
  }
};

struct ManifestMinecraft {
  std::string version;
  std::vector<ManifestModLoader> mod_loaders;

  static constexpr std::string_view json_name = "ManifestMinecraft";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &ManifestMinecraft::version),
                      json::defaulted("modLoaders", &ManifestMinecraft::mod_loaders)};
  }
};

struct ManifestFile {
  std::uint32_t project_id = 0;
  std::uint32_t file_id = 0;
  bool required = true;

  static constexpr std::string_view json_name = "ManifestFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("projectID", &ManifestFile::project_id),
                      json::field("fileID", &ManifestFile::file_id),
                      json::defaulted("required", &ManifestFile::required)};
  }
};

// The overrides folder when the manifest names none.
inline std::string default_overrides() { return "overrides"; }

struct Manifest {
  ManifestMinecraft minecraft;
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> author;
  std::vector<ManifestFile> files;
  std::string overrides = default_overrides();

  static constexpr std::string_view json_name = "Manifest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("minecraft", &Manifest::minecraft),
                      json::field("name", &Manifest::name),
                      json::field("version", &Manifest::version),
                      json::field("author", &Manifest::author),
                      json::defaulted("files", &Manifest::files),
                      json::defaulted("overrides", &Manifest::overrides)};
  }
};

struct LoaderChoice {
  std::string loader;  // "vanilla" without loaders
  std::optional<std::string> loader_version;
  std::optional<std::string> loader_id;  // the manifest's "id" as written
};

struct ManifestInArchive {
  Manifest manifest;
  std::filesystem::path archive;
};

// A root "manifest.json" of the archive, else the first one found in a folder (backslashes read
// as "/"); "В архиве CurseForge нет manifest.json" when there is neither.
std::expected<ManifestInArchive, std::string> read_manifest_from_zip(
    const std::filesystem::path& archive);

// The first "primary" loader, else the first one, split at its known prefix.
LoaderChoice primary_loader(const ManifestMinecraft& minecraft);

}  // namespace services::curseforge::installer
