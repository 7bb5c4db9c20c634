#pragma once
// After a Forge or NeoForge installer has run: its version JSON must lie at versions/{id}/{id}.json
// under the installation's own id. Installers name their folder in their own way; the JSON found
// is copied with every occurrence of that folder name replaced by the id, byte for byte otherwise.
#include <expected>
#include <filesystem>
#include <string>

namespace services::game::install {

struct ForgeVersionNames {
  std::string id;     // the installation's id, e.g. 1.21.1-neoforge-21.1.77
  std::string game;   // G, e.g. 1.21.1
  std::string build;  // B, e.g. 21.1.77
  bool neoforge = false;
};

std::expected<void, std::string> normalize_forge_version_json(
    const std::filesystem::path& versions_dir, const ForgeVersionNames& names);

}  // namespace services::game::install
