#pragma once
// Showing an instance folder, or the game root, in the file manager; the folder is created
// first when it is missing.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/opener.hpp"

namespace services::game::profiles {

// The instance folder of `profile_id`, or the game root when there is no id.
std::expected<void, std::string> open_game_folder(platform::Opener& opener,
                                                  std::optional<std::string_view> profile_id);

std::expected<void, std::string> open_profile_folder(platform::Opener& opener,
                                                     std::string_view profile_id);

}  // namespace services::game::profiles
