#pragma once
// "modrinth.index.json" of a .mrpack: the files to download into the instance and the game and
// loader the pack is made for.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth::download {

// Where a file of the pack is wanted: "required", "optional" or "unsupported" per side.
struct MrpackFileEnv {
  std::optional<std::string> client;

  static constexpr std::string_view json_name = "MrpackFileEnv";
  static constexpr auto json_fields() {
    return std::tuple{json::field("client", &MrpackFileEnv::client)};
  }
};

struct MrpackFileEntry {
  std::string path;  // inside the instance folder, "/"-separated
  std::vector<std::string> downloads;
  // Both digests are required of every file that is downloaded, and checked against its bytes.
  std::optional<types::ModrinthFileHashes> hashes;
  std::optional<MrpackFileEnv> env;
  // The file's size: its download stops there.
  std::optional<std::uint64_t> file_size;

  static constexpr std::string_view json_name = "MrpackFileEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &MrpackFileEntry::path),
                      json::defaulted("downloads", &MrpackFileEntry::downloads),
                      json::field("hashes", &MrpackFileEntry::hashes),
                      json::field("env", &MrpackFileEntry::env),
                      json::field("fileSize", &MrpackFileEntry::file_size)};
  }
};

struct MrpackIndex {
  std::optional<std::string> name;
  std::vector<MrpackFileEntry> files;
  std::map<std::string, std::string> dependencies;

  static constexpr std::string_view json_name = "MrpackIndex";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &MrpackIndex::name),
                      json::defaulted("files", &MrpackIndex::files),
                      json::defaulted("dependencies", &MrpackIndex::dependencies)};
  }
};

// A file of the pack that did not arrive: where it was wanted, from where, and why.
struct MrpackMissingFile {
  std::string path;
  std::string url;
  std::string reason;

  static constexpr std::string_view json_name = "MrpackMissingFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &MrpackMissingFile::path),
                      json::field("url", &MrpackMissingFile::url),
                      json::field("reason", &MrpackMissingFile::reason)};
  }
};

// What the "files" phase brought: every file that failed, in index order; empty when all came.
struct MrpackFilesOutcome {
  std::vector<MrpackMissingFile> failed_files;

  static constexpr std::string_view json_name = "MrpackFilesOutcome";
  static constexpr auto json_fields() {
    return std::tuple{json::field("failed_files", &MrpackFilesOutcome::failed_files)};
  }
};

struct GameAndLoader {
  std::string game_version;
  std::string loader;
  // The version the pack names for its loader; none for vanilla or a blank value.
  std::optional<std::string> loader_version;
};

// "minecraft" (else "1.20.1"); the first loader key present of fabric-loader, quilt-loader,
// neoforge, neo-forge, forge (else "vanilla"), with that key's value as the loader version.
GameAndLoader mrpack_game_version_and_loader(
    const std::map<std::string, std::string>& dependencies);

}  // namespace services::modrinth::download
