#pragma once
// Installed Fabric and Quilt loader profiles (versions/<folder>/profile.json): which one serves
// a game version, and which game versions have one.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/loader_meta.hpp"

namespace services::game::versions {

using version_types::FabricProfile;

enum class LoaderKind { fabric, quilt };

// "fabric-loader-" or "quilt-loader-": how the metadata services begin their profile ids.
std::string_view loader_profile_prefix(LoaderKind kind);

// The stored profile, or none when the file cannot be read, is blank or does not parse.
std::optional<FabricProfile> try_read_fabric_profile(const std::filesystem::path& path);

// Whether the profile id contains the loader text (an empty text matches every profile).
bool fabric_profile_matches_loader_version(std::string_view profile_id, std::string_view loader);
bool quilt_profile_matches_loader_version(std::string_view profile_id, std::string_view loader);

// The folder name without "fabric-loader-" in front and "-<game version>" behind.
std::string fabric_loader_version_from_profile_id(std::string_view folder_name,
                                                  std::string_view game_version);

// Profiles of the old loader launch classes cannot start; they count as not installed.
bool is_legacy_fabric_profile(const FabricProfile& profile);

// The folder of the newest usable Fabric profile of the game version (optionally of a loader
// version), or none.
std::expected<std::optional<std::string>, std::string> get_installed_fabric_profile_id(
    std::string_view game_version, const std::optional<std::string>& loader_version);
// The folder of the first matching Quilt profile in listing order, or none.
std::expected<std::optional<std::string>, std::string> get_installed_quilt_profile_id(
    std::string_view game_version, const std::optional<std::string>& loader_version);

// The game versions with an installed profile, distinct and ascending.
std::expected<std::vector<std::string>, std::string> list_installed_fabric_game_versions();
std::expected<std::vector<std::string>, std::string> list_installed_quilt_game_versions();

}  // namespace services::game::versions
