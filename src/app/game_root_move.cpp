#include "app/game_root_move.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "app/game_data_migrate.hpp"
#include "app/move_journal.hpp"
#include "app/paths.hpp"
#include "infra/fs_copy.hpp"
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
      if (!anything_at(to / name))
        TRY(move.move(source, to / name));
      else
        move.note_left_behind(source);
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
  if (!is_folder(to)) {
    move.note_left_behind(from);
    return {};
  }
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
    if (!infra::fs_query::is_file(source / file)) continue;
    if (anything_at(target / file))
      move.note_left_behind(source / file);
    else
      TRY(move.move(source / file, target / file));
  }
  return {};
}

// What the move carries out of `source`, as the copy onto another disk would write it.
infra::CopyCount measure_root(const fs::path& source) {
  infra::CopyCount total;
  auto add = [&](const fs::path& entry) {
    const auto count = infra::fs_copy::measure_entry(entry);
    total.bytes += count.bytes;
    total.files += count.files;
  };
  for (const auto& file : own_top_files(source))
    if (infra::fs_query::is_file(source / file)) add(source / file);
  for (auto name : kOwnFolders) add(source / std::string(name));
  return total;
}

// The folder that will hold `target`: itself, or the nearest folder above it that is there.
fs::path nearest_present(const fs::path& target) {
  fs::path at = target;
  while (!anything_at(at) && at.has_parent_path() && at != at.parent_path()) at = at.parent_path();
  return at;
}

// A size as the user reads it: "5.2 ГиБ", "340.0 МиБ".
std::string room_text(std::uint64_t bytes) {
  const char* units[] = {"байт", "КиБ", "МиБ", "ГиБ", "ТиБ"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(bytes), units[0]);
  else
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// Onto another disk every byte is copied before a source may go: a target with less room free
// is refused before anything moves. On one disk the entries are renamed and need no room.
std::expected<void, std::string> check_room(const fs::path& source, const fs::path& target,
                                            std::uint64_t bytes) {
  const fs::path holder = nearest_present(target);
  struct stat a {
  }, b{};
  if (::stat(source.c_str(), &a) != 0 || ::stat(holder.c_str(), &b) != 0) return {};
  if (a.st_dev == b.st_dev) return {};
  struct statvfs room {};
  if (::statvfs(holder.c_str(), &room) != 0) return {};
  const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
  if (free >= bytes) return {};
  return std::unexpected("Нельзя перенести данные игры в " + target.string() +
                         ": на диске свободно " + room_text(free) + ", а нужно " +
                         room_text(bytes) +
                         ". Освободите место или выберите другую "
                         "папку.");
}

// An instance that both roots hold (one an earlier move left behind) is not merged file by file:
// an older world's files would mix with a newer one's. The user keeps one of the two.
std::expected<void, std::string> check_no_instance_in_both(const fs::path& source,
                                                           const fs::path& target) {
  const auto there = instances_by_id(target / std::string(kInstances));
  if (there.empty()) return {};
  for (const auto& [id, folder] : instances_by_id(source / std::string(kInstances))) {
    const auto same = there.find(id);
    if (same == there.end()) continue;
    return std::unexpected("Нельзя перенести данные игры: сборка «" + folder.filename().string() +
                           "» уже есть в новой папке игры (" + same->second.string() +
                           "), и одна копия заменила бы файлы другой. "
                           "Оставьте одну из двух (" +
                           folder.string() + " или " + same->second.string() + ") и повторите.");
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

std::expected<MovedRoot, std::string> move_game_root(
    const fs::path& source, const fs::path& target,
    const std::function<std::expected<void, std::string>()>& commit, infra::CopyMeter* meter) {
  // A move that was cut short is dealt with before its journal gives way to this one's.
  TRY(recover_interrupted_move(source));
  TRY(check_new_root(source, target));
  if (!is_folder(source) || game_data_migrate::same_root(source, target)) {
    TRY(commit());
    return MovedRoot{};
  }
  TRY(check_no_instance_in_both(source, target));
  const infra::CopyCount total = measure_root(source);
  TRY(check_room(source, target, total.bytes));

  auto journal = TRY(move_journal::Journal::begin(TRY(journal_file()), source, target));
  TreeMove move(source, &journal);
  if (meter) {
    meter->set_total(total);
    meter->report_now();
    move.set_meter(meter);
  }
  auto done = carry_root(move, source, target);
  if (done && meter) meter->report_now();
  if (done) done = commit();
  if (!done) {
    // Kept when something could not be put back, so that the next start tries again.
    if (auto undone = move.undo(); !undone)
      return std::unexpected(done.error() + "; " + undone.error());
    journal.remove();
    return std::unexpected(done.error());
  }
  say_leftovers(move.finish());
  journal.remove();
  return MovedRoot{.left_behind = move.left_behind()};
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
