#pragma once
// The writers of one instance (its config and settings, its content, its folder's name and
// place) take turns, in this process and in another (the window and the command tool): each
// holds this lock of the instance's id exclusively for its own write only, then finds the
// instance's folder afresh, since a rename may have moved it meanwhile. A reader of the whole
// instance (a backup, an export, a copy) holds it shared, so that no writer moves or changes the
// instance under it while readers go together. The file lies in the game root's locks folder, so
// it stays where it is when the instance's folder moves.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "infra/file_lock.hpp"
#include "infra/unique_fd.hpp"

namespace app::instance_lock {

// "instance-{id}.lock" in the locks folder; an id of other characters than ASCII letters,
// digits, "-" and "_", or a long one, is named by its SHA-256 instead, so any id can be locked
// on any disk.
std::filesystem::path lock_file(const std::filesystem::path& game_root, std::string_view id);

enum class Use { read, write };

// "сборка сейчас занята другой операцией": what a wait for the lock waits for.
inline constexpr std::string_view AWAITED = "сборка сейчас занята другой операцией";

// Had once no holder keeps it from `use` (a writer keeps every other out, a reader writers),
// waited for under `watch`.
std::expected<infra::UniqueFd, std::string> hold(const std::filesystem::path& game_root,
                                                 std::string_view id, Use use,
                                                 const infra::file_lock::WaitWatch& watch);

// A writer's turn, or none while another holds the instance.
std::expected<std::optional<infra::UniqueFd>, std::string> try_hold(
    const std::filesystem::path& game_root, std::string_view id);

}  // namespace app::instance_lock
