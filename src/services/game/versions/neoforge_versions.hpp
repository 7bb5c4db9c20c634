#pragma once
// How a NeoForge build number names its game version: 21.1.77 is a build for 1.21.1 and 21.0.167
// one for 1.21, and from the year-numbered releases on, 26.1.2.7 is a build for 26.1.2.
#include <optional>
#include <string>
#include <string_view>

namespace services::game::versions {

// The game version of a NeoForge build, or none when its first pieces are not numbers.
std::optional<std::string> parse_neoforge_mc_version(std::string_view build);

// Whether the build is one of the game version's own builds (1.21 and 1.21.0 count as one
// version; 1.21.1 is another).
bool neoforge_build_matches_mc(std::string_view build, std::string_view game_version);

// For a "+snapshot-N" build, the snapshot game version it was made for ("26.1-snapshot-3");
// otherwise `fallback`, the game version taken from the installation id.
std::string neoforge_minecraft_version_for_install(std::string_view build,
                                                   std::string_view fallback);

}  // namespace services::game::versions
