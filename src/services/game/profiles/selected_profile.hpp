#pragma once
// The launcher's selected instance, stored as selected_profile.json in the launcher data folder.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "models/settings.hpp"

namespace services::game::profiles {

// The stored id when it is not blank; none when there is no usable selection. Never fails.
std::optional<std::string> read_selected_profile_id();

// Stores the id as given; none or a blank id removes the file. Existence is not checked.
std::expected<void, std::string> set_selected_profile(std::optional<std::string_view> id);

// The selected instance's folder when it exists; none otherwise. Never fails.
std::optional<std::filesystem::path> selected_instance_dir();

// The launcher settings with the selected instance's overrides applied; never fails.
models::settings::Settings effective_settings_for_launch();

}  // namespace services::game::profiles
