#pragma once
// The CurseForge half of the content checks: every file of a folder is fingerprinted, the
// fingerprints go to the CurseForge proxy in one request, and its exact matches become update
// offers and incompatible items.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/modrinth/curseforge_fingerprint.hpp"
#include "services/modrinth/types.hpp"
#include "services/modrinth/version_lookup.hpp"

namespace services::modrinth::updates {

struct CfScanResult {
  std::vector<types::ProfileContentUpdate> updates;
  std::vector<types::ProfileIncompatibleContent> incompatible;
};

std::expected<CfScanResult, std::string> check_curseforge_content(
    const std::filesystem::path& folder, std::string_view game_version, std::string_view loader,
    const EnabledMap& enabled);

// Whether a CurseForge file fits the loader, by its loader tags or else by its file name.
bool cf_file_supports_loader(const std::vector<std::string>& game_versions,
                             std::string_view file_name, std::string_view loader);

// The first latest file that is another file, downloadable, for the game version and loader.
std::optional<CfFingerprintFile> pick_cf_latest_for_target(const CfFingerprintExactMatch& match,
                                                           std::string_view game_version,
                                                           std::string_view loader);

// The first SHA-1 entry, trimmed and lower-cased; none when it is missing or blank.
std::optional<std::string> cf_sha1_hex_from_hashes(const std::vector<CfFileHash>& hashes);

}  // namespace services::modrinth::updates
