/*
 * Moves files and folders as a list of steps that can be completed or taken back. Each step is
 * noted through take() before the disk is touched, then done by a rename, or by a checked copy
 * when the target is on another file system. Copied sources stay in place until finish() deletes
 * them, which is what lets undo() restore the old state by walking the steps backwards. Both tell
 * a copy from a rename by looking at which ends exist.
 */
#include "app/tree_move.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "app/game_data_migrate.hpp"
#include "infra/folder_id.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/temp_file.hpp"

namespace app::tree_move {
namespace {

namespace fs = std::filesystem;
using infra::fs_query::anything_at;
using infra::fs_query::is_folder;

std::string differs(const fs::path& original, const fs::path& copy, std::string_view how) {
  return "Копия " + copy.string() + " не совпадает с " + original.string() + ": " +
         std::string(how);
}

// Walks the original and looks up each entry in the copy: links must have the same target text,
// files the same size, and folders must hold at least the original's names. `chain` holds the ids
// of the folders open above this one.
std::expected<void, std::string> compare(const fs::path& original, const fs::path& copy,
                                         std::vector<infra::FolderId>& chain) {
  std::error_code ec;
  if (fs::is_symlink(original, ec)) {
    std::error_code a, b;
    if (!fs::is_symlink(copy, b) || fs::read_symlink(original, a) != fs::read_symlink(copy, b) ||
        a || b)
      return std::unexpected(differs(original, copy, "ссылки нет"));
    return {};
  }
  if (!is_folder(original)) {
    struct stat a {
    }, b{};
    if (::stat(original.c_str(), &a) != 0 || ::stat(copy.c_str(), &b) != 0 || !S_ISREG(b.st_mode))
      return std::unexpected(differs(original, copy, "файла нет"));
    if (a.st_size != b.st_size) return std::unexpected(differs(original, copy, "другой размер"));
    return {};
  }
  const auto id = infra::folder_id(original);
  // The copy skips a link that leads back to a folder being copied; so does the check.
  if (id && std::find(chain.begin(), chain.end(), *id) != chain.end()) return {};
  if (!is_folder(copy)) return std::unexpected(differs(original, copy, "папки нет"));
  if (id) chain.push_back(*id);
  auto names = entry_names(original);
  if (!names) return std::unexpected(names.error());
  for (const auto& name : *names)
    if (auto same = compare(original / name, copy / name, chain); !same) return same;
  // Only folders above the current one may be in the chain; left in, this one would make a later
  // sibling with the same id pass unchecked.
  if (id) chain.pop_back();
  return {};
}

}  // namespace

std::expected<std::vector<fs::path>, std::string> entry_names(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // The names are gathered before the caller acts on them, so merge() can move entries out of the
  // folder without disturbing its listing.
  std::vector<fs::path> names;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename());
  if (ec) return std::unexpected("Ошибка чтения " + folder.string() + ": " + ec.message());
  return names;
}

std::expected<void, std::string> copy_is_whole(const fs::path& original, const fs::path& copy) {
  std::vector<infra::FolderId> chain;
  return compare(original, copy, chain);
}

std::expected<void, std::string> TreeMove::take(Step step) {
  // If the journal cannot be written, the step is not added and the caller stops before doing it.
  if (journal_)
    if (auto written = journal_->write(step); !written) return written;
  steps_.push_back(std::move(step));
  return {};
}

// Outer folders are made and noted first: with only /g present, /g/a/b gives the steps /g/a and
// then /g/a/b. Undo goes the other way and so empties the inner one first.
std::expected<void, std::string> TreeMove::make_folders(const fs::path& folder) {
  if (folder.empty() || is_folder(folder)) return {};
  // A root path is its own parent, which ends the recursion.
  if (auto parent = folder.parent_path(); parent != folder)
    if (auto made = make_folders(parent); !made) return made;
  if (auto taken = take({Step::Kind::made, folder, {}}); !taken) return taken;
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку " + folder.string() + ": " + ec.message());
  return {};
}

std::expected<void, std::string> TreeMove::move(const fs::path& from, const fs::path& to) {
  // Cancelling is noticed before an entry is begun; during a copy the meter is handed on to
  // copy_entry.
  if (meter_ && meter_->cancelled()) return std::unexpected(std::string(infra::COPY_CANCELLED));
  std::error_code link_error;
  const bool link = fs::is_symlink(from, link_error);
  // A folder moved into itself would be copied into its own copy without end.
  if (!link && is_folder(from) && game_data_migrate::is_within(to, from))
    return std::unexpected("Нельзя переместить папку " + from.string() +
                           " внутрь неё самой: " + to.string());
  // A rename would silently replace a file here. undo() also counts on this check: whatever it
  // finds at a moved step's `to` is taken for the move's own and may be deleted.
  if (anything_at(to))
    return std::unexpected("Не удалось перенести " + from.string() + " → " + to.string() +
                           ": там уже что-то есть");
  if (auto made = make_folders(to.parent_path()); !made) return made;
  if (auto taken = take({Step::Kind::moved, from, to}); !taken) return taken;
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) {
    // A rename moves the entry at once, so its whole size is added in one go, measured at `to`
    // because `from` is gone.
    if (meter_) meter_->add(infra::fs_copy::measure_entry(to));
    return {};
  }
  // Only a move across file systems falls back to copying. After any other error the step stays in
  // the list, and undo() passes over it if nothing is at `to`.
  if (ec != std::errc::cross_device_link)
    return std::unexpected("Не удалось перенести " + from.string() + " → " + to.string() + ": " +
                           ec.message());
  // Another file system: the copy must be whole before its source may go (at finish()). Links
  // stay links there, as a rename keeps them.
  auto copied = infra::fs_copy::copy_entry(from, to, {}, infra::fs_copy::Spellings::kept_apart,
                                           infra::fs_copy::Links::kept, meter_);
  if (copied) copied = copy_is_whole(from, to);
  if (!copied) {
    // The source is untouched, so the partial copy can go. If its removal fails, the first error
    // is still the one returned, and undo() tries again.
    fs::remove_all(to, ec);
    return copied;
  }
  // Source and copy now both exist; finish() recognises the copy by that.
  return {};
}

std::expected<void, std::string> TreeMove::merge(const fs::path& from, const fs::path& to) {
  if (game_data_migrate::is_within(to, from))
    return std::unexpected("Нельзя перенести папку " + from.string() +
                           " внутрь неё самой: " + to.string());
  auto names = entry_names(from);
  if (!names) return std::unexpected(names.error());
  std::error_code ec;
  for (const auto& name : *names) {
    const fs::path source = from / name;
    const fs::path target = to / name;
    // A free name takes the whole entry in one step. With "a" and "b/x" in the source and only "b"
    // at the target, "a" moves whole, then "b" is merged and "x" moves into it.
    if (!anything_at(target)) {
      if (auto moved = move(source, target); !moved) return moved;
    } else if (is_folder(source) && is_folder(target) && !fs::is_symlink(source, ec) &&
               !fs::is_symlink(target, ec)) {
      // Never through a link: the folder it leads to is not the move's.
      if (auto merged = merge(source, target); !merged) return merged;
    } else {
      // Anything else at the target wins; the source's entry stays, and the user is told.
      note_left_behind(source);
    }
  }
  return {};
}

// Climbs from the removed entry and deletes folders as long as they are empty, stopping below
// `stop_`. With `stop_` at /g and /g/a/b/f removed, it tries /g/a/b and then /g/a, but not /g.
void TreeMove::remove_empty_parents(const fs::path& removed) const {
  std::error_code ec;
  for (fs::path folder = removed.parent_path();
       !folder.empty() && folder != folder.parent_path() &&
       !game_data_migrate::same_path(folder, stop_) && game_data_migrate::is_within(folder, stop_);
       folder = folder.parent_path()) {
    if (!fs::is_empty(folder, ec) || ec || !fs::remove(folder, ec)) return;
  }
}

std::expected<void, std::string> TreeMove::finish() {
  std::expected<void, std::string> result;
  std::error_code ec;
  for (const auto& step : steps_) {
    if (step.kind != Step::Kind::moved) continue;
    // Both there: a copy, which was checked whole before the move went on.
    if (anything_at(step.from) && anything_at(step.to)) {
      fs::remove_all(step.from, ec);
      if (ec) {
        // The first failure is the one reported; the remaining steps are still carried out.
        if (result)
          result =
              std::unexpected("Не удалось удалить " + step.from.string() + ": " + ec.message());
        continue;
      }
    }
    // After a rename the source is already gone, so only the folders it left empty remain to be
    // cleared.
    if (!anything_at(step.from)) remove_empty_parents(step.from);
  }
  return result;
}

std::expected<void, std::string> TreeMove::undo() {
  std::expected<void, std::string> result;
  auto failed = [&](const std::string& message) {
    if (result) result = std::unexpected(message);
  };
  std::error_code ec;
  // Backwards, so that entries moved into a made folder have left it before the turn of the folder
  // itself, which is removed only when empty.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    if (it->kind == Step::Kind::made) {
      // A folder that holds something now is not only the move's: it stays.
      if (is_folder(it->from) && fs::is_empty(it->from, ec)) fs::remove(it->from, ec);
      continue;
    }
    if (!anything_at(it->to)) {
      // Never taken, or a file's copy cut short: its part file lies beside it.
      infra::remove_stale_temp_files(it->to);
      continue;
    }
    // The source still being there means this was a copy, and the source is the one to keep. That
    // holds because copied sources are deleted only in finish().
    if (anything_at(it->from)) {
      fs::remove_all(it->to, ec);  // a copy, whole or not
      if (ec) failed("Не удалось удалить " + it->to.string() + ": " + ec.message());
      continue;
    }
    // Here `to` holds the only one left, so it is renamed back and not deleted.
    fs::rename(it->to, it->from, ec);
    if (ec)
      failed("Не удалось вернуть " + it->to.string() + " → " + it->from.string() + ": " +
             ec.message());
  }
  return result;
}

}  // namespace app::tree_move
