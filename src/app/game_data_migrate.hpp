#pragma once
// The game-root rule and the non-destructive moves that carry game data from one root to
// another. An existing target always wins; nothing is ever overwritten by a merge.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace app::game_data_migrate {

// The `game_directory` setting trimmed, as written, when it is not blank; else the default root
// (the user's application-data folder / "Quarnel" / "game").
std::expected<std::filesystem::path, std::string> game_root_from_directory_setting(
    const std::optional<std::string>& setting);

// Both settings turned into roots; the data is moved when they differ. The caller then ensures
// the layout of the root the saved settings name.
std::expected<void, std::string> migrate_game_directory_change(
    const std::optional<std::string>& old_setting, const std::optional<std::string>& new_setting);

// Refuses a new root that lies inside one of the folders that would move out of `source`.
std::expected<void, std::string> check_new_game_root(const std::filesystem::path& source,
                                                     const std::filesystem::path& target);

// The same check for a change of the setting, made before anything is saved or moved.
std::expected<void, std::string> check_game_directory_change(
    const std::optional<std::string>& old_setting, const std::optional<std::string>& new_setting);

// Merges the seven game folders of `source` into `target` and moves the loose top-level files.
std::expected<void, std::string> migrate_between_game_roots(const std::filesystem::path& source,
                                                            const std::filesystem::path& target);

// Moves what `target` lacks from `source` into it, folder by folder; existing targets win.
std::expected<void, std::string> merge_directory(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

// Renames `source` to `target`, copying instead when the rename fails (across volumes).
std::expected<void, std::string> move_path(const std::filesystem::path& source,
                                           const std::filesystem::path& target);

// True when the folder can be listed and yields at least one item.
bool dir_has_entries(const std::filesystem::path& folder);

// Component-wise equality: "a/b" and "a/b/" name the same folder.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace app::game_data_migrate
