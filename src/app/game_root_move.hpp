#pragma once
// A move of the game data from one root to another. Only what the launcher makes and names
// moves: its game folders (libraries, versions, assets, instances, screenshots, runtimes,
// forge_installers, backups, modpacks), launcher_profiles.json and the client jars of the
// versions ("{id}.jar" beside versions/{id}); the user's own files and folders stay. A folder the
// target has already is merged, the target's entries winning; a move to a root that holds one of
// the instances already (the same id) is refused, naming it, as the two copies' files would mix
// (the folders of earlier releases are still merged into such an instance); one whose folder
// name the target's other instance takes gets a free name ("Name-1"). Links move as links. The
// move is whole or none: every step is journalled (in the
// launcher data folder), a failure puts every step back, and the sources of copies across file
// systems go only once the new root is in force.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tree_move.hpp"
#include "infra/copy_meter.hpp"

namespace app::game_root_move {

// Refuses, before anything moves, a new root that cannot hold the game data: the launcher data
// folder itself or a folder holding it, a folder inside one of the folders that move out of
// `source`, something that is not a folder, or one whose game folder names are taken by files.
std::expected<void, std::string> check_new_root(const std::filesystem::path& source,
                                                const std::filesystem::path& target);

// Moves the game data from `source` to `target` (checked first), then calls `commit`, which puts
// the new root in force (saves the settings that name it). When the move or the commit fails,
// everything is put back and that failure is answered; otherwise the sources of copies are
// removed. The caller holds the game root for the move (game_root_lock).
// What the move will copy is added up first and given to `meter` as its total; onto another disk
// the move is refused before anything moves when the target has less room free, naming both
// sizes. The meter's cancel puts every step back, as a failure does.
// The answer names what stayed in `source` because the target had entries of the same names
// (its own files and other folders stay too, as always, and are not named).
struct MovedRoot {
  std::vector<std::filesystem::path> left_behind;
};
std::expected<MovedRoot, std::string> move_game_root(
    const std::filesystem::path& source, const std::filesystem::path& target,
    const std::function<std::expected<void, std::string>()>& commit,
    infra::CopyMeter* meter = nullptr);

// A move that a killed process left half done: finished when `current_root` is its new root (the
// settings had named it), else put back. Nothing to do without a journal. The caller holds the
// game root for the move.
std::expected<void, std::string> recover_interrupted_move(
    const std::filesystem::path& current_root);

// The folders of earlier releases in the launcher data folder (instances, runtimes,
// forge_installers) moved into the same folders of `game_root`, as a root's move merges them.
std::expected<void, std::string> carry_legacy_folders(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& game_root);

}  // namespace app::game_root_move
