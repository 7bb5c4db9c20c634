#pragma once
// A desktop shortcut that starts the launcher with one instance: on Linux an XDG desktop entry
// "<name> - Quarnel.desktop" in the user's desktop folder, numbered when the name is taken.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::shortcuts {

// Each of " * / : < > ? \ | and every control character (below U+0020, U+007F–U+009F) becomes "_".
std::string sanitize_shortcut_base_name(std::string_view name);

// One argument of a desktop entry's Exec key: quoted, with the characters the quoting reserves
// escaped, "%" doubled, then escaped as a key-file string.
std::string desktop_exec_argument(std::string_view argument);

// Writes the shortcut for the instance `profile_id` (trimmed) that runs `launcher` with
// "--launch-profile" and the id; answers the file's path. `launcher` none: the executable could
// not be found.
std::expected<std::string, std::string> create_profile_desktop_shortcut(
    std::string_view profile_id, const std::optional<std::filesystem::path>& launcher);

}  // namespace services::shortcuts
