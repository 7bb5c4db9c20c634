/*
 * Inflates a gzip file into an already open temporary file, block by block, so memory use does not
 * grow with the size of the body. Each block is charged to the budget, then written. Errors carry
 * a flag that separates failed writes from everything else, and the caller words its message by
 * it.
 */
#include "services/game/runtime/downloads/gunzip.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <span>
#include <vector>

namespace services::game::runtime::downloads {
namespace {

// Lets `unique_ptr` free the reader on every return path.
struct ReaderCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::unexpected<GunzipError> gzip_error(archive* a) {
  // libarchive may have no text for an error, and a null pointer must not become a string.
  const char* text = archive_error_string(a);
  return std::unexpected(GunzipError{false, text ? text : "unknown gzip error"});
}

constexpr std::size_t BLOCK = 64 * 1024;

}  // namespace

std::expected<std::uint64_t, GunzipError> gunzip_file(const std::filesystem::path& compressed,
                                                      infra::TempFile& out,
                                                      infra::unpack::Budget& budget) {
  // The raw format with the gzip filter is libarchive's plain stream decoder.
  std::unique_ptr<archive, ReaderCloser> reader(archive_read_new());
  if (!reader) return std::unexpected(GunzipError{false, "out of memory"});
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_raw(reader.get());
  if (archive_read_open_filename(reader.get(), compressed.c_str(), BLOCK) != ARCHIVE_OK)
    return gzip_error(reader.get());
  archive_entry* entry = nullptr;
  // The raw format presents the whole stream as one entry, whose header has to be read before its
  // data.
  if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) return gzip_error(reader.get());
  std::vector<char> buffer(BLOCK);
  std::uint64_t written = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(reader.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) return gzip_error(reader.get());
    const auto size = static_cast<std::size_t>(got);
    // Charged before the write, so a block the budget refuses never reaches the file.
    if (auto taken = budget.take_bytes(size); !taken)
      return std::unexpected(GunzipError{false, std::move(taken.error())});
    if (auto put = out.write(std::span<const char>(buffer.data(), size)); !put)
      return std::unexpected(GunzipError{true, std::move(put.error())});
    written += size;
  }
  // The size is returned only after a successful close, so a late write error is not missed.
  if (auto closed = out.close(); !closed)
    return std::unexpected(GunzipError{true, std::move(closed.error())});
  return written;
}

}  // namespace services::game::runtime::downloads
