#pragma once
// One entry of a version description's `libraries`: a Maven coordinate, where its jars come
// from, and the rules that say on which systems it is used.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "services/game/version_types/arguments.hpp"

namespace services::game::version_types {

struct LibraryArtifact {
  std::string path;  // relative to the game root's libraries folder
  std::string url;
  std::optional<std::string> sha1;
  std::uint64_t size = 0;

  bool operator==(const LibraryArtifact&) const = default;
  static constexpr std::string_view json_name = "LibraryArtifact";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &LibraryArtifact::path),
                      json::field("url", &LibraryArtifact::url),
                      json::field("sha1", &LibraryArtifact::sha1),
                      json::defaulted("size", &LibraryArtifact::size)};
  }
};

struct LibraryDownloads {
  std::optional<LibraryArtifact> artifact;
  // Further jars by classifier; the native jars of older descriptions live here.
  std::optional<std::map<std::string, LibraryArtifact>> classifiers;

  bool operator==(const LibraryDownloads&) const = default;
  static constexpr std::string_view json_name = "LibraryDownloads";
  static constexpr auto json_fields() {
    return std::tuple{json::field("artifact", &LibraryDownloads::artifact),
                      json::field("classifiers", &LibraryDownloads::classifiers)};
  }
};

// Unlike an argument rule, a library rule must say what it does.
struct LibraryRule {
  std::string action;
  std::optional<OsRule> os;

  bool operator==(const LibraryRule&) const = default;
  static constexpr std::string_view json_name = "LibraryRule";
  static constexpr auto json_fields() {
    return std::tuple{json::field("action", &LibraryRule::action),
                      json::field("os", &LibraryRule::os)};
  }
};

struct LibraryExtract {
  std::vector<std::string> exclude;

  bool operator==(const LibraryExtract&) const = default;
  static constexpr std::string_view json_name = "LibraryExtract";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("exclude", &LibraryExtract::exclude)};
  }
};

struct Library {
  std::string name;  // group:artifact:version[:classifier]
  LibraryDownloads downloads;
  std::vector<LibraryRule> rules;  // empty: always used
  std::optional<LibraryExtract> extract;
  // Classifier name per OS name; only text values count, and they may hold "${arch}".
  std::optional<std::map<std::string, nlohmann::json>> natives;
  // The repository base of a library named only by coordinates (loader installers write these).
  std::optional<std::string> url;
  // Not read from the document: set when `downloads` was derived from the coordinates, so the
  // jar's SHA-1 is asked of the repository.
  bool downloads_from_coordinates = false;

  bool operator==(const Library&) const = default;
  static constexpr std::string_view json_name = "Library";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &Library::name),
                      json::defaulted("downloads", &Library::downloads),
                      json::defaulted("rules", &Library::rules),
                      json::field("extract", &Library::extract),
                      json::field("natives", &Library::natives),
                      json::field("url", &Library::url)};
  }
};

}  // namespace services::game::version_types
