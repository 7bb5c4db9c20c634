#pragma once
// The Modrinth version objects as the API sends them, and the records the page exchanges with the
// content commands. Each record lists its fields once; reading is strict (a repeated key, a
// missing required key or a wrong type refuses the whole answer).
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::modrinth::types {

struct ModrinthFileHashes {
  std::optional<std::string> sha1;
  std::optional<std::string> sha512;

  static constexpr std::string_view json_name = "ModrinthFileHashes";
  static constexpr auto json_fields() {
    return std::tuple{json::field("sha1", &ModrinthFileHashes::sha1),
                      json::field("sha512", &ModrinthFileHashes::sha512)};
  }
};

struct ModrinthVersionFile {
  std::string id;
  std::string url;
  std::string filename;
  bool primary = false;
  ModrinthFileHashes hashes;

  static constexpr std::string_view json_name = "ModrinthVersionFile";
  static constexpr auto json_fields() {
    using F = ModrinthVersionFile;
    return std::tuple{json::field("id", &F::id), json::field("url", &F::url),
                      json::field("filename", &F::filename),
                      json::defaulted("primary", &F::primary),
                      json::defaulted("hashes", &F::hashes)};
  }
};

struct ModrinthDependency {
  std::optional<std::string> version_id;
  std::optional<std::string> project_id;
  std::optional<std::string> file_name;
  std::string dependency_type;

  static constexpr std::string_view json_name = "ModrinthDependency";
  static constexpr auto json_fields() {
    using D = ModrinthDependency;
    return std::tuple{json::field("version_id", &D::version_id),
                      json::field("project_id", &D::project_id),
                      json::field("file_name", &D::file_name),
                      json::field("dependency_type", &D::dependency_type)};
  }
};

struct ModrinthVersion {
  std::string id;
  std::string project_id;
  std::string name;
  std::string version_number;
  std::vector<ModrinthDependency> dependencies;
  std::vector<ModrinthVersionFile> files;

  static constexpr std::string_view json_name = "ModrinthVersion";
  static constexpr auto json_fields() {
    using V = ModrinthVersion;
    return std::tuple{json::field("id", &V::id),
                      json::field("project_id", &V::project_id),
                      json::defaulted("name", &V::name),
                      json::defaulted("version_number", &V::version_number),
                      json::defaulted("dependencies", &V::dependencies),
                      json::defaulted("files", &V::files)};
  }
};

// One file to save, as the page shows it before a download.
struct ModrinthDownloadTarget {
  std::string version_id;
  std::string project_id;
  std::string file_id;
  std::string url;
  std::string filename;
  std::optional<std::string> sha1;  // lower case; left out when there is none
  bool skipped = false;

  static constexpr std::string_view json_name = "ModrinthDownloadTarget";
  static constexpr auto json_fields() {
    using T = ModrinthDownloadTarget;
    return std::tuple{
        json::field("versionId", &T::version_id), json::field("projectId", &T::project_id),
        json::field("fileId", &T::file_id),       json::field("url", &T::url),
        json::field("filename", &T::filename),    json::omitted_if_none("sha1", &T::sha1),
        json::field("skipped", &T::skipped)};
  }
};

// One update offer the user accepted.
struct ApplyProfileContentUpdate {
  std::string filename;  // display name of the installed file
  bool enabled = false;
  std::string latest_url;
  std::string latest_filename;
  std::optional<std::string> latest_sha1;

  static constexpr std::string_view json_name = "ApplyProfileContentUpdate";
  static constexpr auto json_fields() {
    using U = ApplyProfileContentUpdate;
    return std::tuple{json::field("filename", &U::filename), json::field("enabled", &U::enabled),
                      json::field("latestUrl", &U::latest_url),
                      json::field("latestFilename", &U::latest_filename),
                      json::field("latestSha1", &U::latest_sha1)};
  }
};

// One update offer of a content check; a CurseForge offer carries CurseForge's numbers as text.
struct ProfileContentUpdate {
  std::string filename;  // display name of the installed file
  bool enabled = true;
  std::string project_id;
  std::string title;
  std::string current_version_id;
  std::string current_version_number;
  std::string latest_version_id;
  std::string latest_version_number;
  std::string latest_url;
  std::string latest_filename;
  std::optional<std::string> latest_sha1;  // lower case; left out when there is none

  static constexpr std::string_view json_name = "ProfileContentUpdate";
  static constexpr auto json_fields() {
    using U = ProfileContentUpdate;
    return std::tuple{json::field("filename", &U::filename),
                      json::field("enabled", &U::enabled),
                      json::field("projectId", &U::project_id),
                      json::field("title", &U::title),
                      json::field("currentVersionId", &U::current_version_id),
                      json::field("currentVersionNumber", &U::current_version_number),
                      json::field("latestVersionId", &U::latest_version_id),
                      json::field("latestVersionNumber", &U::latest_version_number),
                      json::field("latestUrl", &U::latest_url),
                      json::field("latestFilename", &U::latest_filename),
                      json::omitted_if_none("latestSha1", &U::latest_sha1)};
  }
};

// One content file that does not fit the instance's game version or loader.
struct ProfileIncompatibleContent {
  std::string filename;
  bool enabled = true;
  std::string title;
  std::optional<std::string> project_id;  // left out when there is none

  static constexpr std::string_view json_name = "ProfileIncompatibleContent";
  static constexpr auto json_fields() {
    using I = ProfileIncompatibleContent;
    return std::tuple{json::field("filename", &I::filename), json::field("enabled", &I::enabled),
                      json::field("title", &I::title),
                      json::omitted_if_none("projectId", &I::project_id)};
  }
};

// One content file as the page's content list shows it; absent values are left out.
struct ProfileItemMetadata {
  std::string filename;  // display name
  std::optional<std::string> title;
  std::optional<std::string> icon_url;
  std::optional<std::string> icon_data_uri;
  std::optional<std::string> source;  // "modrinth" or "curseforge" when a service knew the file

  static constexpr std::string_view json_name = "ProfileItemMetadata";
  static constexpr auto json_fields() {
    using M = ProfileItemMetadata;
    return std::tuple{json::field("filename", &M::filename),
                      json::omitted_if_none("title", &M::title),
                      json::omitted_if_none("iconUrl", &M::icon_url),
                      json::omitted_if_none("iconDataUri", &M::icon_data_uri),
                      json::omitted_if_none("source", &M::source)};
  }
};

}  // namespace services::modrinth::types
