#pragma once
// Writing a ZIP archive entry by entry (Deflate at the default level) into a file the caller has
// created. Entries are regular files only; their names are taken as given, and must be UTF-8.
#include <cstdint>
#include <ctime>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "infra/unique_fd.hpp"

struct archive;

namespace infra {

class ZipWriter {
 public:
  // Takes the open, empty file; it is closed when the writer goes.
  static std::expected<ZipWriter, std::string> to_file(UniqueFd file);
  // Writes into the open, empty file `fd`, which stays its owner's (the hold of its lock, which
  // a close would let go): finish() does not close it but waits until the archive is on the
  // disk, so that a write the disk failed shows there and not at a close that comes later.
  static std::expected<ZipWriter, std::string> to_held_file(int fd);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  // Starts a file entry; `size` is what the caller means to write, and what write() gives is
  // its content, whatever its length.
  std::expected<void, std::string> begin_entry(std::string_view name, std::uint64_t size,
                                               std::time_t modified);
  std::expected<void, std::string> write(std::span<const char> bytes);
  // One whole entry.
  std::expected<void, std::string> add_entry(std::string_view name, std::string_view bytes,
                                             std::time_t modified);
  // Writes the central directory and closes the file (or, for a held one, syncs it).
  std::expected<void, std::string> finish();

  // The last failure as an archive's user is told it: "i/o error: {system text}" when writing
  // or closing the file failed, "invalid Zip archive: {library text}" when the archive library
  // refused the operation itself. Empty before any failure.
  const std::string& failure_message() const { return failure_; }

 private:
  struct Closer {
    void operator()(archive* a) const;
  };
  ZipWriter(std::unique_ptr<archive, Closer> a, UniqueFd file, int held = -1);
  static std::expected<ZipWriter, std::string> writing_to(int fd, UniqueFd owned);
  std::string error() const;
  // Records the failure the library reports and gives its text.
  std::string failed();

  std::unique_ptr<archive, Closer> archive_;
  UniqueFd file_;
  int held_ = -1;  // the owner's open file, when it is not file_
  std::string failure_;
};

}  // namespace infra
