#pragma once
// What an unpack must undo, step by step: the files it placed, the files they replaced, the
// folders it made. The steps of an archive of a hundred thousand entries would take their own
// tens of MiB if kept as paths, so only the newest few KiB stay in memory; older ones go to an
// unnamed file on the disk the unpack writes to, which disappears with the journal whatever
// happens to the process.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "infra/unique_fd.hpp"

namespace infra::unpack {

enum class Undo : std::uint8_t {
  remove_file,   // a file placed where there was none
  restore_file,  // a file placed over another, which is kept aside under a numbered name
  remove_folder  // a folder made
};

struct UndoStep {
  Undo kind;
  std::string_view path;  // followed by a NUL, so it can be passed to the system as it is
  std::uint64_t aside;    // restore_file: the number of the name the replaced file is kept at
};

class UndoJournal {
 public:
  // `home` is where the older steps go: a folder that no undo removes. A disk that cannot make
  // a file without a name keeps the journal's under a name of its own there until the journal
  // goes (FUSE disks do), which must not keep a folder of the unpack from being removed. Empty:
  // beside the newest step's path.
  explicit UndoJournal(std::string home = {}) : home_(std::move(home)) {}
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  // Room for the step at `path` before it is taken, so that a step once taken is always
  // recorded; the error is the system's text of the older steps that could not be set aside.
  std::expected<void, std::string> reserve(std::string_view path);
  // Records a step taken, after reserve() for its path.
  void add(Undo kind, std::string_view path, std::uint64_t aside = 0);

  // Hands every step to `each`, newest first, and forgets them. Steps set aside on a disk that
  // fails to give them back are lost from there on.
  void take_newest_first(const std::function<void(const UndoStep&)>& each);
  // Hands the steps to `each`, newest first, until it answers false; they stay.
  void visit_newest_first(const std::function<bool(const UndoStep&)>& each) const;

  bool empty() const { return recent_.empty() && spilled_ == 0; }

 private:
  std::expected<void, std::string> spill();

  std::string home_;
  std::string recent_;  // the newest steps, encoded one after another
  UniqueFd older_;      // the steps before them, in the same encoding
  std::uint64_t spilled_ = 0;
};

}  // namespace infra::unpack
