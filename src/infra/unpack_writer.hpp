#pragma once
// Unpacking an archive's entries into a folder as one undoable step. Each entry streams through
// a temporary file beside its target within the unpack's budget and is renamed into place only
// whole; a file it replaces is kept aside until the unpack is committed. Rolling back (also when
// the writer goes away uncommitted) removes every file and folder the unpack made and puts back
// every file it replaced, so a refused or failed unpack leaves the folder as it found it. What
// the writer keeps does not grow with the archive: its undo steps spill to disk.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "infra/temp_file.hpp"
#include "infra/unpack_bounds.hpp"
#include "infra/unpack_journal.hpp"
#include "infra/unpack_names.hpp"

namespace infra {
class ZipReader;
}

namespace infra::unpack {

// Which part of writing one entry failed, so each caller can word it its own way.
enum class Step { make_folder, create_file, copy };

struct WriteError {
  Step step;
  std::string message;  // the system's, the reader's or the budget's text
  // The target below the root ("/"-separated), to name it by; empty where a bound of the whole
  // archive refused it.
  std::string entry;

  // "{entry}: {message}", or the message alone where there is no entry to name.
  std::string named() const { return entry.empty() ? message : entry + ": " + message; }
};

// The entry's next bytes into the buffer; 0 at its end.
using ReadChunk = std::function<std::expected<std::size_t, std::string>(std::span<char>)>;

class Writer {
 public:
  // `root` is the folder the archive is unpacked into: every target lies in it, and the depth
  // bound counts from it.
  Writer(Budget budget, std::filesystem::path root);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Creates `root` or a folder in it, with the missing ancestors; each folder made counts as an
  // entry. The error is the budget's or the system's text.
  std::expected<void, std::string> ensure_folder(const std::filesystem::path& folder);

  // Writes one entry as a plain file at `target`, which the caller has checked to lie where it
  // belongs: its path is held to the budget's depth and length, its folders are made, its bytes
  // counted, and a file already there is replaced (a folder there is not). A file that this
  // unpack placed under another name which the disk takes for the same one (letter case on a
  // case-insensitive disk) is not replaced: that entry is refused, naming the other. Files are
  // made with `mode` before the umask.
  std::expected<void, WriteError> write_file(const std::filesystem::path& target,
                                             const ReadChunk& read, mode_t mode = 0644);
  // The same for the current entry of a ZIP archive.
  std::expected<void, WriteError> write_file(const std::filesystem::path& target, ZipReader& zip,
                                             mode_t mode = 0644);

  // Whether a file could still be placed at `target` by another step of the same import (a
  // download after the unpack): refused, as write_file would refuse it, where the disk holds
  // there a file this unpack placed under another name. Nothing is written.
  std::expected<void, WriteError> check_not_taken(const std::filesystem::path& target) const;

  // Keeps what was written: the replaced files kept aside are deleted.
  void commit();
  // Undoes every write since the writer was made (or last committed).
  void roll_back();

  const Budget& budget() const { return budget_; }

 private:
  std::expected<void, std::string> check_inside(const std::filesystem::path& path) const;
  std::expected<void, std::string> make_missing(const std::filesystem::path& folder);
  std::expected<void, std::string> put_in_place(TempFile& temp,
                                                const std::filesystem::path& target);
  std::expected<void, std::string> check_not_merged(const std::filesystem::path& target,
                                                    std::uint64_t key) const;
  std::string below_root(std::string_view path) const;

  Budget budget_;
  std::filesystem::path root_;
  std::vector<char> buffer_;
  UndoJournal undo_;
  PlacedKeys placed_;
};

}  // namespace infra::unpack
