#pragma once
// Reading a ZIP archive entry by entry. Nothing is ever extracted by the library itself: callers
// take an entry's bytes (bounded) and write them as plain files of their own (through
// unpack_writer.hpp), at a path they have checked with entry_path_inside, so no entry can
// recreate links, modes or a path outside its folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "infra/unique_fd.hpp"

struct archive;

namespace infra {

struct ZipEntryHeader {
  std::string name;        // the stored bytes in any locale; UTF-8 when the archive flags it so
  bool is_file = false;    // a regular file (folders, links and others are not)
  bool is_folder = false;  // a folder entry
  std::uint64_t size = 0;  // as declared; the data read is bounded separately
};

class ZipReader {
 public:
  // Takes the open file; the error is the archive reader's text.
  static std::expected<ZipReader, std::string> from_file(UniqueFd file);
  // Opens the path and reads it; the error is the system's or the reader's text.
  static std::expected<ZipReader, std::string> open(const std::filesystem::path& path);
  // The same with its two failures worded apart: `cannot_open` and the reason for a file that
  // cannot be opened (or is no regular file), `unreadable` and the reader's text for one that is
  // no archive it can read.
  static std::expected<ZipReader, std::string> open(const std::filesystem::path& path,
                                                    std::string_view cannot_open,
                                                    std::string_view unreadable);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  // The next entry's header; none after the last one.
  std::expected<std::optional<ZipEntryHeader>, std::string> next();

  // Up to `buffer.size()` bytes of the current entry; 0 at its end.
  std::expected<std::size_t, std::string> read(std::span<char> buffer);
  // The current entry whole; refused when it holds more than `max_bytes`.
  std::expected<std::string, std::string> read_all(std::uint64_t max_bytes);

  // The whole entry named exactly `name`, or none when the archive has no such file.
  std::expected<std::optional<std::string>, std::string> find_and_read(std::string_view name,
                                                                       std::uint64_t max_bytes);

 private:
  struct Closer {
    void operator()(archive* a) const;
  };
  ZipReader(std::unique_ptr<archive, Closer> a, UniqueFd file);
  std::string error() const;

  std::unique_ptr<archive, Closer> archive_;
  UniqueFd file_;
};

// `root` joined with the entry name (backslashes read as "/") when the name stays inside it: not
// empty, not absolute, no ".." component. None otherwise.
std::optional<std::filesystem::path> entry_path_inside(const std::filesystem::path& root,
                                                       std::string_view name);

}  // namespace infra
