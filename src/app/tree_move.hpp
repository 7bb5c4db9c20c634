#pragma once
// Entries moved from one folder tree into another so that the whole can be finished or put back:
// each entry is renamed, or, where a rename cannot cross file systems, copied and checked whole
// (every file there at its size), its source kept until finish(). undo() puts every step back,
// last first. Nothing is ever moved over something: what the target has wins and the source's
// entry stays where it is.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/move_journal.hpp"
#include "infra/copy_meter.hpp"

namespace app::tree_move {

using move_journal::Step;

class TreeMove {
 public:
  // finish() removes the folders that the move leaves empty up to `stop`, not `stop` itself.
  // `journal`, when given, gets each step before it is taken.
  explicit TreeMove(std::filesystem::path stop, move_journal::Journal* journal = nullptr)
      : stop_(std::move(stop)), journal_(journal) {}
  // The steps of a journal, to finish or put back what they did.
  TreeMove(std::filesystem::path stop, std::vector<Step> steps)
      : stop_(std::move(stop)), steps_(std::move(steps)) {}

  // Each step told to `meter` (a rename moves its whole entry at once), whose cancel ends the
  // move before its next step or within a copy (COPY_CANCELLED).
  void set_meter(infra::CopyMeter* meter) { meter_ = meter; }

  // `from` to `to`, where nothing may be; its missing parent folders are made. A link moves as a
  // link, on one disk and across two.
  std::expected<void, std::string> move(const std::filesystem::path& from,
                                        const std::filesystem::path& to);
  // What the folder `to` lacks of the folder `from` moved into it, folder by folder; each entry
  // the target has already stays in `from` and is noted (left_behind()).
  std::expected<void, std::string> merge(const std::filesystem::path& from,
                                         const std::filesystem::path& to);
  // `folder` with its missing parents, each a step.
  std::expected<void, std::string> make_folders(const std::filesystem::path& folder);

  // The entries of the sources that stayed where they were, as the target had entries of their
  // names, in the order met.
  const std::vector<std::filesystem::path>& left_behind() const { return left_; }
  void note_left_behind(std::filesystem::path entry) { left_.push_back(std::move(entry)); }

  // The sources of the copies removed, and the folders left empty; the first failure is said,
  // after every step was tried.
  std::expected<void, std::string> finish();
  // Every step put back, last first: a renamed entry renamed back, a copy removed, a folder made
  // removed once empty; the first failure is said, after every step was tried.
  std::expected<void, std::string> undo();

 private:
  std::expected<void, std::string> take(Step step);
  void remove_empty_parents(const std::filesystem::path& removed) const;

  std::filesystem::path stop_;
  move_journal::Journal* journal_ = nullptr;
  infra::CopyMeter* meter_ = nullptr;
  std::vector<Step> steps_;
  std::vector<std::filesystem::path> left_;
};

// The names of a folder's entries; a failing listing is "Ошибка чтения {folder}: {error}".
std::expected<std::vector<std::filesystem::path>, std::string> entry_names(
    const std::filesystem::path& folder);

// Whether `copy` holds every file, folder and link of `original` as the copy made it (each link a
// link of the same text), each file at the same size; else what differs.
std::expected<void, std::string> copy_is_whole(const std::filesystem::path& original,
                                               const std::filesystem::path& copy);

}  // namespace app::tree_move
