#pragma once
// Where the locks of a version lie: three files per version in one folder of the game root,
// outside the versions folder and apart from the folders a game-root move carries, so that they
// never show as a version, an installed entry or a removable item.
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::version_remove {

struct VersionLockFiles {
  // Held exclusively by a removal while it runs; an installation passes through it shared.
  std::filesystem::path removing;
  // Held shared by each installation while it runs; a removal tries it exclusively.
  std::filesystem::path installing;
  // Held shared by each game that plays the version, as long as it runs; a removal tries it
  // exclusively.
  std::filesystem::path running;
};

std::filesystem::path version_locks_dir(const std::filesystem::path& game_root);

VersionLockFiles version_lock_files(const std::filesystem::path& game_root,
                                    std::string_view version_id);

// The part of the file names that stands for the id: the id folded as the unpacking of archives
// folds names (infra/name_fold.hpp), so ids that some disk takes for one name (by letter case,
// composition or trailing dots) get one name on every disk, as do all ids too long to be named
// whole; both only make more jobs wait for each other. A character a FAT or exFAT disk refuses
// in a name, and "%", is written as %XX, so any id can be locked there.
std::string version_lock_name(std::string_view version_id);

}  // namespace services::game::version_remove
