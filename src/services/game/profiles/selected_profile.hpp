#pragma once
// The launcher's selected instance, stored as selected_profile.json in the launcher data folder.
#include <optional>
#include <string>

namespace services::game::profiles {

// The stored id when it is not blank; none when there is no usable selection. Never fails.
std::optional<std::string> read_selected_profile_id();

}  // namespace services::game::profiles
