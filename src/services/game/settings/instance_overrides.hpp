#pragma once
// An instance's settings.json as the settings services read it: the primary file only.
#include <optional>
#include <string_view>

#include "models/profile.hpp"

namespace services::game::settings {

// The parsed file of the instance with this id; none when the folder is not found, the file is
// missing, unreadable or invalid. An instance whose settings exist only as a backup has none.
std::optional<models::profile::InstanceSettings> read_instance_settings_file(std::string_view id);

}  // namespace services::game::settings
