#pragma once
// Whether a version's installation finished, by the record each installation writes last: the
// version JSON of a vanilla install (and of a custom import), the loader profile of Fabric and
// Quilt. A Forge or NeoForge installer writes its version's JSON itself, possibly before it
// fails, so that installation marks the version folder unfinished before the installer runs
// and clears the mark once the JSON stands under the version's own name. A client jar in the
// game root without its JSON or a profile is an installation stopped on the way. A version of an
// older release or of another launcher sharing the game root has its JSON and no mark: it is
// installed.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::versions {

// The mark's file name inside versions/{id}.
inline constexpr std::string_view UNFINISHED_MARK = ".install-unfinished";

enum class InstallState { absent, unfinished, finished };

InstallState install_state(const std::filesystem::path& game_root,
                           const std::filesystem::path& versions, std::string_view id);

// Writes the mark into versions/{id}, making the folder; it must stand before the first file.
std::expected<void, std::string> mark_unfinished(const std::filesystem::path& versions,
                                                 std::string_view id);
// Removes the mark once the installation wrote its last record; no mark is no error.
std::expected<void, std::string> clear_unfinished(const std::filesystem::path& versions,
                                                  std::string_view id);

// Ids whose installation began and did not finish (a mark, or a client jar alone in the game
// root); distinct, ascending as bytes. A name that is not UTF-8 names no version and is skipped.
std::expected<std::vector<std::string>, std::string> list_unfinished_versions();

// The launch's refusal of a version whose installation did not finish, naming it; nothing for
// a finished or an absent one (whose own step says what is missing).
std::expected<void, std::string> refuse_unfinished(const std::filesystem::path& game_root,
                                                   const std::filesystem::path& versions,
                                                   std::string_view id);

}  // namespace services::game::versions
