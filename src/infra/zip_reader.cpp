/*
 * Reads ZIP archives through libarchive as a forward-only sequence: next() moves to an entry, and
 * read() or read_all() then takes that entry's data. The reader owns both the library handle and
 * the open file beneath it. An archive without entries has no handle at all, and the reading
 * methods treat that as an immediate end. A separate helper turns an entry name into a path below
 * a chosen folder.
 */
#include "infra/zip_reader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "infra/file_text.hpp"
#include "infra/inside_path.hpp"
#include "infra/try.hpp"
#include "infra/zip_names.hpp"

namespace infra {

namespace {

// Serves both as libarchive's block size for the file and as the buffer size in read_all.
constexpr std::size_t kChunk = 128 * 1024;

std::string too_large(std::uint64_t max_bytes) {
  return "entry larger than " + std::to_string(max_bytes) + " bytes";
}

// A ZIP without entries is only its end record, which the reader does not take for a ZIP.
bool is_empty_zip(int fd) {
  char head[4];
  // pread leaves the file position where it was, so libarchive still starts from there. A file
  // shorter than four bytes fails the count and goes on to the library.
  return ::pread(fd, head, sizeof head, 0) == 4 &&
         std::string_view(head, 4) == std::string_view("PK\x05\x06", 4);
}

}  // namespace

void ZipReader::Closer::operator()(archive* a) const { archive_read_free(a); }

ZipReader::ZipReader(std::unique_ptr<archive, Closer> a, UniqueFd file)
    : archive_(std::move(a)), file_(std::move(file)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::string ZipReader::error() const {
  if (!archive_) return "no archive";
  const char* text = archive_error_string(archive_.get());
  return text ? text : "unknown archive error";
}

std::expected<ZipReader, std::string> ZipReader::from_file(UniqueFd file) {
  // A null handle stands for the empty archive: next() then reports the end and read() gives 0,
  // neither touching the library.
  if (is_empty_zip(file.get())) return ZipReader(nullptr, std::move(file));
  const Utf8NamesScope utf8_names;
  std::unique_ptr<archive, Closer> a(archive_read_new());
  if (!a) return std::unexpected("out of memory");
  archive_read_support_format_zip_seekable(a.get());
  // libarchive borrows the descriptor and does not close it, which is why the file moves into the
  // reader along with the handle.
  if (archive_read_open_fd(a.get(), file.get(), kChunk) != ARCHIVE_OK) {
    const char* text = archive_error_string(a.get());
    return std::unexpected(text ? text : "unknown archive error");
  }
  return ZipReader(std::move(a), std::move(file));
}

std::expected<ZipReader, std::string> ZipReader::open(const std::filesystem::path& path) {
  auto file = TRY(file_text::open_regular(path));
  return from_file(std::move(file));
}

std::expected<ZipReader, std::string> ZipReader::open(const std::filesystem::path& path,
                                                      std::string_view cannot_open,
                                                      std::string_view unreadable) {
  auto file = file_text::open_regular(path);
  if (!file) return std::unexpected(std::string(cannot_open) + file.error());
  auto reader = from_file(std::move(*file));
  if (!reader) return std::unexpected(std::string(unreadable) + reader.error());
  return reader;
}

std::expected<std::optional<ZipEntryHeader>, std::string> ZipReader::next() {
  if (!archive_) return std::optional<ZipEntryHeader>{};
  const Utf8NamesScope utf8_names;
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(archive_.get(), &entry);
  if (status == ARCHIVE_EOF) return std::optional<ZipEntryHeader>{};
  // libarchive's status codes fall as severity rises, so this stops at ARCHIVE_FAILED and
  // ARCHIVE_FATAL, while an entry that came with a warning goes on.
  if (status < ARCHIVE_WARN) return std::unexpected(error());
  // A name without the UTF-8 flag comes byte for byte, so UTF-8 written without it stays itself.
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  // Flagged as UTF-8 but not UTF-8: the library keeps no name, and a nameless entry would be
  // dropped by every caller without a word.
  if (!name && status == ARCHIVE_WARN)
    return std::unexpected(std::string("entry name is not valid UTF-8"));
  const la_int64_t size = archive_entry_size(entry);
  const auto type = archive_entry_filetype(entry);
  // An entry with no declared size reports 0, so 0 does not prove that it is empty.
  return ZipEntryHeader{name ? name : "", type == AE_IFREG, type == AE_IFDIR,
                        size > 0 ? static_cast<std::uint64_t>(size) : 0};
}

std::expected<std::size_t, std::string> ZipReader::read(std::span<char> buffer) {
  if (!archive_) return 0;
  for (;;) {
    const la_ssize_t n = archive_read_data(archive_.get(), buffer.data(), buffer.size());
    // ARCHIVE_RETRY is itself negative, so it has to be tested before the general error check.
    if (n == ARCHIVE_RETRY) continue;
    if (n < 0) return std::unexpected(error());
    return static_cast<std::size_t>(n);
  }
}

std::expected<std::string, std::string> ZipReader::read_all(std::uint64_t max_bytes) {
  std::string out;
  std::vector<char> buffer(kChunk);
  for (;;) {
    auto n = TRY(read(buffer));
    if (n == 0) return out;
    // Checked before appending, so out never outgrows the bound. With a bound of 10 and 6 bytes
    // held, 4 more are accepted and 5 are refused. The declared size plays no part.
    if (out.size() + n > max_bytes) return std::unexpected(too_large(max_bytes));
    out.append(buffer.data(), n);
  }
}

// Searches onward from the reader's current position, so entries already passed are not found.
// Where a name occurs twice, the first one met is returned, and the reader is left at the end of
// its data.
std::expected<std::optional<std::string>, std::string> ZipReader::find_and_read(
    std::string_view name, std::uint64_t max_bytes) {
  for (;;) {
    auto header = TRY(next());
    if (!header) return std::optional<std::string>{};
    // A folder or link of the same name is passed over, and the search goes on for a regular file.
    if (!header->is_file || header->name != name) continue;
    return std::optional<std::string>(TRY(read_all(max_bytes)));
  }
}

std::optional<std::filesystem::path> entry_path_inside(const std::filesystem::path& root,
                                                       std::string_view name) {
  std::string relative(name);
  // Has to come before the check: on Linux a backslash is an ordinary character, so "..\x" would
  // count as one harmless component instead of "../x". The check is given only the relative name,
  // not root.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (!relative_path_stays_inside(relative)) return std::nullopt;
  return root / relative;
}

}  // namespace infra
