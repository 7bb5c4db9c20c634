#pragma once
// The application identifier of the built-in configuration and the per-application
// configuration folder named after it (where older releases kept their Java settings).
#include <filesystem>
#include <optional>
#include <string_view>

namespace app::application_id {

inline constexpr std::string_view identifier = "com.quarnel.launcher";

// The user's configuration folder joined with the identifier; none when there is no such folder.
std::optional<std::filesystem::path> config_folder();

}  // namespace app::application_id
