#pragma once
// The game-root rule: which folder a `game_directory` setting names, and how two paths are
// compared as roots. The moves between roots are game_root_move's.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace app::game_data_migrate {

// The `game_directory` setting trimmed, as written, when it is not blank; else the default root
// (the user's application-data folder / "Quarnel" / "game"). A relative setting stored before
// is still read against the working folder, so a root set that way stays where it was.
std::expected<std::filesystem::path, std::string> game_root_from_directory_setting(
    const std::optional<std::string>& setting);

// A new setting as it is saved: "~" or "~/…" is taken in the home folder, and any other
// relative path made absolute against the home too, so the root does not depend on where the
// program was started; an absolute path (and an absent or blank one) is kept as given.
std::expected<std::optional<std::string>, std::string> absolute_game_directory(
    const std::optional<std::string>& setting);

// True when the folder can be listed and yields at least one item.
bool dir_has_entries(const std::filesystem::path& folder);

// Component-wise equality: "a/b" and "a/b/" name the same folder.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The same folder: equal once links are resolved, or, where either cannot be resolved, as
// written (same_path).
bool same_root(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `inner` is `outer` or lies below it, once both are resolved as far as they exist.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace app::game_data_migrate
