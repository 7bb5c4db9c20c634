#pragma once
// Clearing out the Fabric profiles a new Fabric installation replaces.
#include <expected>
#include <string>
#include <string_view>

namespace services::game::install {

// Removes every Fabric profile folder of the game version (by folder name or by its profile)
// except the one named `keep`, the profile just installed.
std::expected<void, std::string> remove_other_fabric_profiles(std::string_view game_version,
                                                              std::string_view keep);

}  // namespace services::game::install
