/*
 * Models the JSON tree of a version description as nested value records with VersionDetail at the
 * root. Each record's json_fields() tuple ties JSON keys to members, and a nested record is
 * reached through its parent's tuple. Blocks that may be absent are std::optional, so a reader has
 * to test every step on the way down, for example logging, then client, before using the file. The
 * records hold what one document says; they neither merge a parent in nor download anything.
 */
#pragma once
// A version description, versions/<id>/<id>.json: everything one game version needs to run.
// It has no id of its own: the id is the name under which it is stored or requested.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "services/game/version_types/arguments.hpp"
#include "services/game/version_types/library.hpp"

namespace services::game::version_types {

struct VersionDownloadInfo {
  std::string url;
  // Without a value there is no digest to compare the downloaded file with.
  std::optional<std::string> sha1;
  // Declared with json::field, whereas LibraryArtifact and LoggingFile declare their sizes with
  // json::defaulted; keep the difference in mind when copying a record.
  std::uint64_t size = 0;

  bool operator==(const VersionDownloadInfo&) const = default;
  static constexpr std::string_view json_name = "VersionDownloadInfo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("url", &VersionDownloadInfo::url),
                      json::field("sha1", &VersionDownloadInfo::sha1),
                      json::field("size", &VersionDownloadInfo::size)};
  }
};

// Only the client jar; downloads of other kinds are skipped.
struct VersionDownloads {
  // Held by value, so the lack of a client jar can only be expressed by leaving
  // VersionDetail::downloads empty.
  VersionDownloadInfo client;

  bool operator==(const VersionDownloads&) const = default;
  static constexpr std::string_view json_name = "VersionDownloads";
  static constexpr auto json_fields() {
    return std::tuple{json::field("client", &VersionDownloads::client)};
  }
};

struct JavaVersionInfo {
  std::string component;
  // Holds 0 to 255, with 0 meaning that nothing was filled in. The type is a character type on
  // common platforms, so streaming 21 prints a control character; convert it to int first.
  std::uint8_t majorVersion = 0;

  bool operator==(const JavaVersionInfo&) const = default;
  static constexpr std::string_view json_name = "JavaVersionInfo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("component", &JavaVersionInfo::component),
                      json::field("majorVersion", &JavaVersionInfo::majorVersion)};
  }
};

// Refers to the index document, whose content is modelled by AssetIndexJson. The id names the
// index, not the game version, so several versions can share one stored index.
struct AssetIndexRef {
  std::string id;  // stored as assets/indexes/<id>.json
  std::string url;
  std::optional<std::string> sha1;
  // Counts the assets listed by the index, not the index document itself.
  std::optional<std::uint64_t> totalSize;

  bool operator==(const AssetIndexRef&) const = default;
  static constexpr std::string_view json_name = "AssetIndexRef";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &AssetIndexRef::id),
                      json::field("url", &AssetIndexRef::url),
                      json::field("sha1", &AssetIndexRef::sha1),
                      json::field("totalSize", &AssetIndexRef::totalSize)};
  }
};

// The file of a logging configuration: stored as assets/log_configs/<id>.
struct LoggingFile {
  std::string id;
  std::optional<std::string> sha1;
  // 0 is also the initial value, so it does not prove that the file is empty.
  std::uint64_t size = 0;
  std::string url;

  bool operator==(const LoggingFile&) const = default;
  static constexpr std::string_view json_name = "LoggingFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &LoggingFile::id), json::field("sha1", &LoggingFile::sha1),
                      json::defaulted("size", &LoggingFile::size),
                      json::field("url", &LoggingFile::url)};
  }
};

// One side's logging configuration: a JVM argument whose "${path}" names the stored file.
struct LoggingEntry {
  // Usable only after the placeholder is replaced: "-Dlog4j.configurationFile=${path}" has to
  // receive the path of the stored file before it goes on the command line.
  std::string argument;
  LoggingFile file;
  std::optional<std::string> type;

  bool operator==(const LoggingEntry&) const = default;
  static constexpr std::string_view json_name = "LoggingEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("argument", &LoggingEntry::argument),
                      json::field("file", &LoggingEntry::file),
                      json::field("type", &LoggingEntry::type)};
  }
};

// Only the game client's entry; servers' entries are skipped.
struct VersionLogging {
  std::optional<LoggingEntry> client;

  bool operator==(const VersionLogging&) const = default;
  static constexpr std::string_view json_name = "VersionLogging";
  static constexpr auto json_fields() {
    return std::tuple{json::field("client", &VersionLogging::client)};
  }
};

struct VersionDetail {
  std::optional<VersionDownloads> downloads;
  // A loader profile such as FabricProfile carries only its id, parent, main class, arguments and
  // libraries. For a description like that, the client jar, asset index, Java version and logging
  // have to come from the parent named here.
  std::optional<std::string> inheritsFrom;  // the parent this description completes
  // Not optional, unlike the other texts of this record, so there is no separate state for a
  // missing main class.
  std::string mainClass;
  std::vector<Library> libraries;
  // Held by value, so a description without the list form shows up as empty arguments rather than
  // as an absent member.
  VersionArguments arguments;                     // the list form of newer descriptions
  // Kept as one unsplit text and not merged into `arguments`; code that builds a command line has
  // to look at both members.
  std::optional<std::string> minecraftArguments;  // one line, in older descriptions
  std::optional<AssetIndexRef> assetIndex;
  // The bare name of the asset index, while assetIndex also tells where to get it. The two are
  // independent optionals, so either can be present without the other.
  std::optional<std::string> assets;
  std::optional<JavaVersionInfo> javaVersion;
  std::optional<VersionLogging> logging;

  // Compares deeply, including Library::downloads_from_coordinates, which is in no JSON tuple. A
  // detail whose libraries had that flag set therefore differs from an otherwise equal one just
  // read from its document.
  bool operator==(const VersionDetail&) const = default;
  static constexpr std::string_view json_name = "VersionDetail";
  static constexpr auto json_fields() {
    return std::tuple{json::field("downloads", &VersionDetail::downloads),
                      json::field("inheritsFrom", &VersionDetail::inheritsFrom),
                      json::field("mainClass", &VersionDetail::mainClass),
                      json::defaulted("libraries", &VersionDetail::libraries),
                      json::defaulted("arguments", &VersionDetail::arguments),
                      json::field("minecraftArguments", &VersionDetail::minecraftArguments),
                      json::field("assetIndex", &VersionDetail::assetIndex),
                      json::field("assets", &VersionDetail::assets),
                      json::field("javaVersion", &VersionDetail::javaVersion),
                      json::field("logging", &VersionDetail::logging)};
  }
};

}  // namespace services::game::version_types
