#pragma once
// The game root stays where it is while versions are installed or removed in it, or an instance
// in it is written or read whole: each such job holds this lock shared for as long as it runs,
// and a move of the game root to another folder takes it exclusively, or is refused while a job
// runs, in this process or another. The lock file lies in the launcher data folder, beside the
// settings that name the game root.
#include <expected>
#include <optional>
#include <string>

#include "infra/file_lock.hpp"
#include "infra/unique_fd.hpp"

namespace app::game_root_lock {

// Waits while the game root is being moved, under `watch`.
std::expected<infra::UniqueFd, std::string> hold_in_place(const infra::file_lock::WaitWatch& watch);

// None while the game root is being moved.
std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_in_place();

// None while a job holds the game root in place.
std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_for_move();

}  // namespace app::game_root_lock
