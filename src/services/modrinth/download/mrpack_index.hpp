#pragma once
// "modrinth.index.json" of a .mrpack: the files to download into the instance and the game and
// loader the pack is made for.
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

struct MrpackFileEntry {
  std::string path;  // inside the instance folder, "/"-separated
  std::vector<std::string> downloads;
  // Checked against the downloaded bytes when present.
  std::optional<types::ModrinthFileHashes> hashes;

  static constexpr std::string_view json_name = "MrpackFileEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &MrpackFileEntry::path),
                      json::defaulted("downloads", &MrpackFileEntry::downloads),
                      json::field("hashes", &MrpackFileEntry::hashes)};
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

struct GameAndLoader {
  std::string game_version;
  std::string loader;
};

// "minecraft" (else "1.20.1"); the first loader key present of fabric-loader, quilt-loader,
// neoforge, neo-forge, forge (else "vanilla").
GameAndLoader mrpack_game_version_and_loader(
    const std::map<std::string, std::string>& dependencies);

}  // namespace services::modrinth::download
