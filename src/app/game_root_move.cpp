#include "app/game_root_move.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "app/game_data_migrate.hpp"
#include "app/move_journal.hpp"
#include "app/paths.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"

namespace app::game_root_move {
namespace {

namespace fs = std::filesystem;
using game_data_migrate::is_within;
using infra::fs_query::anything_at;
using infra::fs_query::is_folder;
using tree_move::TreeMove;

// The folders of a game root that the launcher makes and names, in the order they move.
constexpr std::array<std::string_view, 9> kOwnFolders = {
    "libraries", "versions",         "assets",  "instances", "screenshots",
    "runtimes",  "forge_installers", "backups", "modpacks"};
constexpr std::string_view kInstances = "instances";
// The Forge installer's record of the game folder, written at the root.
constexpr std::string_view kProfilesFile = "launcher_profiles.json";

std::expected<fs::path, std::string> journal_file() {
  return TRY(paths::launcher_data_dir()) / "game-root-move.journal";
}

void say_leftovers(const std::expected<void, std::string>& finished) {
  if (!finished)
    std::fprintf(stderr, "[Quarnel] game data migration: the old copies stay: %s\n",
                 finished.error().c_str());
}

// "Name-1", "Name-2" …: the first name nothing in `folder` takes, as instance folders are
// numbered.
fs::path free_name(const fs::path& folder, const fs::path& name) {
  for (unsigned n = 1;; ++n) {
    fs::path candidate = folder / (name.string() + "-" + std::to_string(n));
    if (!anything_at(candidate)) return candidate;
  }
}

// The instance folders of `instances` by their id; of two with one id the first listed.
std::map<std::string, fs::path> instances_by_id(const fs::path& instances) {
  std::map<std::string, fs::path> found;
  auto names = tree_move::entry_names(instances);
  if (!names) return found;
  for (const auto& name : *names)
    if (auto id = paths::instance_folder_id(instances / name))
      found.try_emplace(*id, instances / name);
  return found;
}

// Instances are told apart by their id, not by their folder's name: one the target has already
// is merged into it; one whose name another instance (or anything) takes there moves to a free
// name beside it.
std::expected<void, std::string> merge_instances(TreeMove& move, const fs::path& from,
                                                 const fs::path& to) {
  const auto existing = instances_by_id(to);
  for (const auto& name : TRY(tree_move::entry_names(from))) {
    const fs::path source = from / name;
    if (!is_folder(source)) {
      if (!anything_at(to / name)) TRY(move.move(source, to / name));
      continue;
    }
    if (auto id = paths::instance_folder_id(source)) {
      if (auto same = existing.find(*id); same != existing.end()) {
        TRY(move.merge(source, same->second));
        continue;
      }
    }
    const fs::path target = anything_at(to / name) ? free_name(to, name) : to / name;
    TRY(move.move(source, target));
  }
  return {};
}

// One of the launcher's folders: moved whole where the target has none, else merged into it.
std::expected<void, std::string> carry(TreeMove& move, const fs::path& from, const fs::path& to,
                                       std::string_view name) {
  if (!is_folder(from)) return {};
  if (!anything_at(to)) return move.move(from, to);
  // Something else under the folder's name wins (a root's move is refused before it).
  if (!is_folder(to)) return {};
  if (name == kInstances) return merge_instances(move, from, to);
  return move.merge(from, to);
}

std::vector<std::string> own_top_files(const fs::path& root) {
  std::vector<std::string> files{std::string(kProfilesFile)};
  auto versions = tree_move::entry_names(root / "versions");
  if (versions)
    for (const auto& id : *versions)
      if (is_folder(root / "versions" / id)) files.push_back(id.string() + ".jar");
  return files;
}

std::expected<void, std::string> carry_root(TreeMove& move, const fs::path& source,
                                            const fs::path& target) {
  if (auto made = move.make_folders(target); !made)
    return std::unexpected("Не удалось создать папку игры: " + made.error());
  // Listed before the versions move: a client jar lies beside its version's folder.
  const auto files = own_top_files(source);
  for (auto name : kOwnFolders) {
    const std::string folder(name);
    TRY(carry(move, source / folder, target / folder, name));
  }
  for (const auto& file : files) {
    if (!infra::fs_query::is_file(source / file) || anything_at(target / file)) continue;
    TRY(move.move(source / file, target / file));
  }
  return {};
}

std::string refused(const fs::path& target, const std::string& why) {
  return "Нельзя сделать папкой игры " + target.string() + ": " + why;
}

}  // namespace

std::expected<void, std::string> check_new_root(const fs::path& source, const fs::path& target) {
  const fs::path data = TRY(paths::launcher_data_dir());
  // The launcher's own files there would be taken for the game's, and moved with them.
  if (is_within(data, target))
    return std::unexpected(refused(target,
                                   "это папка данных лаунчера или папка, в которой она "
                                   "лежит (" +
                                       data.string() + "). Выберите другую папку."));
  // A new root inside one of the folders that move would receive that folder into itself.
  for (auto name : kOwnFolders) {
    const fs::path moved = source / std::string(name);
    if (is_within(target, moved))
      return std::unexpected("Нельзя перенести данные игры: новая папка игры " + target.string() +
                             " находится внутри папки " + moved.string() +
                             " старой папки игры. Выберите другую папку.");
  }
  if (anything_at(target) && !is_folder(target))
    return std::unexpected(refused(target, "это не папка."));
  // A folder to be made must be made in a folder.
  if (!anything_at(target)) {
    fs::path above = target.parent_path();
    while (!above.empty() && !anything_at(above) && above != above.parent_path())
      above = above.parent_path();
    if (anything_at(above) && !is_folder(above))
      return std::unexpected(refused(target, above.string() + " — не папка."));
  }
  for (auto name : kOwnFolders) {
    const fs::path inside = target / std::string(name);
    if (anything_at(inside) && !is_folder(inside))
      return std::unexpected(refused(target, inside.string() + " — не папка."));
  }
  return {};
}

std::expected<void, std::string> move_game_root(
    const fs::path& source, const fs::path& target,
    const std::function<std::expected<void, std::string>()>& commit) {
  // A move that was cut short is dealt with before its journal gives way to this one's.
  TRY(recover_interrupted_move(source));
  TRY(check_new_root(source, target));
  if (!is_folder(source) || game_data_migrate::same_root(source, target)) return commit();

  auto journal = TRY(move_journal::Journal::begin(TRY(journal_file()), source, target));
  TreeMove move(source, &journal);
  auto done = carry_root(move, source, target);
  if (done) done = commit();
  if (!done) {
    // Kept when something could not be put back, so that the next start tries again.
    if (auto undone = move.undo(); !undone)
      return std::unexpected(done.error() + "; " + undone.error());
    journal.remove();
    return done;
  }
  say_leftovers(move.finish());
  journal.remove();
  return {};
}

std::expected<void, std::string> recover_interrupted_move(const fs::path& current_root) {
  const fs::path file = TRY(journal_file());
  auto recorded = TRY(move_journal::read(file));
  if (!recorded) {
    infra::ignore_failure(move_journal::remove(file));  // none, or one that was never begun
    return {};
  }
  TreeMove move(recorded->source_root, std::move(recorded->steps));
  if (game_data_migrate::same_root(current_root, recorded->target_root)) {
    // The settings had named the new root: the move was whole, only its old copies were left.
    say_leftovers(move.finish());
  } else if (auto undone = move.undo(); !undone) {
    return std::unexpected("Не удалось вернуть прерванный перенос папки игры из " +
                           recorded->target_root.string() + " в " + recorded->source_root.string() +
                           ": " + undone.error());
  }
  return move_journal::remove(file);
}

std::expected<void, std::string> carry_legacy_folders(const fs::path& data_dir,
                                                      const fs::path& game_root) {
  TreeMove move(data_dir);
  std::expected<void, std::string> carried;
  for (std::string_view name : {"instances", "runtimes", "forge_installers"}) {
    const fs::path legacy = data_dir / std::string(name);
    const fs::path target = game_root / std::string(name);
    if (!is_folder(legacy) || game_data_migrate::same_path(legacy, target)) continue;
    carried = carry(move, legacy, target, name);
    if (!carried) break;
  }
  // Each step is whole: what moved before a failure stays moved.
  auto finished = move.finish();
  if (!carried) return carried;
  return finished;
}

}  // namespace app::game_root_move
