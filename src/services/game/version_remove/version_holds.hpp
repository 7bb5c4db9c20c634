#pragma once
// Installing a game version and removing it exclude each other, so that a version ends either
// installed whole or removed whole: an installation holds its versions while it writes them, a
// removal of a held version is refused, and an installation that starts while one of its
// versions is being removed waits for the removal to end. A game holds the versions it plays in
// the same way for as long as it runs. The holds are locks of the file system under the game
// root (version_lock_files.hpp), so they hold between processes as well: the window and the
// command tool, or two commands.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "infra/file_lock.hpp"
#include "infra/unique_fd.hpp"

namespace services::game::version_remove {

class VersionHold {
 public:
  explicit VersionHold(std::vector<infra::UniqueFd> locks) : locks_(std::move(locks)) {}
  VersionHold(VersionHold&&) noexcept = default;
  VersionHold& operator=(VersionHold&&) = delete;
  VersionHold(const VersionHold&) = delete;

  // The descriptors that hold the locks, for a process that is to keep them (a game inherits
  // them); the hold lasts as long as any of their copies is open.
  std::vector<infra::UniqueFd> release() && { return std::move(locks_); }

 private:
  std::vector<infra::UniqueFd> locks_;  // the game root's lock first
};

// Held by an installation for as long as it writes the versions (a loader installation: its base
// version and its own id); several installations may hold one version at once. The game root
// stays in place meanwhile. A wait for a removal or a move of the game root is under `watch`.
std::expected<VersionHold, std::string> hold_for_install(std::vector<std::string> version_ids,
                                                         const infra::file_lock::WaitWatch& watch);

// Held by a launch from before it reads the versions it plays (its id, then the version it
// inherits from) until its game ends; several games may hold one version at once. A removal of
// it that runs is waited for under `watch`. The game root stays in place meanwhile.
std::expected<VersionHold, std::string> hold_for_launch(std::vector<std::string> version_ids,
                                                        const infra::file_lock::WaitWatch& watch);

// Held by a removal of the versions' files; refused with a message while one of them is being
// installed or played by a game. Another removal of one of them, and a move of the game root,
// is waited for under `watch`.
std::expected<VersionHold, std::string> hold_for_removal(std::vector<std::string> version_ids,
                                                         const infra::file_lock::WaitWatch& watch);

// The same, but none while an installation, a game or another removal holds one of them; only a
// lock that cannot be taken is an error. A move of the game root is waited for under `watch`.
std::expected<std::optional<VersionHold>, std::string> hold_for_removal_unless_busy(
    std::vector<std::string> version_ids, const infra::file_lock::WaitWatch& watch);

// The game root alone held in place, as every hold above keeps it: a removal takes it before it
// lists what it removes, so that the listing and the removal see one game root. A move of it is
// waited for under `watch`.
std::expected<VersionHold, std::string> hold_game_root(const infra::file_lock::WaitWatch& watch);

}  // namespace services::game::version_remove
