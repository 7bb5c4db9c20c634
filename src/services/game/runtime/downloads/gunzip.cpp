#include "services/game/runtime/downloads/gunzip.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace services::game::runtime::downloads {
namespace {

struct ReaderCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string gzip_error_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown gzip error";
}

}  // namespace

std::expected<std::string, std::string> gunzip(std::string_view compressed,
                                               infra::unpack::Budget& budget) {
  // The raw format with the gzip filter is libarchive's plain stream decoder.
  std::unique_ptr<archive, ReaderCloser> reader(archive_read_new());
  if (!reader) return std::unexpected(std::string("out of memory"));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_raw(reader.get());
  if (archive_read_open_memory(reader.get(), compressed.data(), compressed.size()) != ARCHIVE_OK)
    return std::unexpected(gzip_error_text(reader.get()));
  archive_entry* entry = nullptr;
  if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
    return std::unexpected(gzip_error_text(reader.get()));
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) return std::unexpected(gzip_error_text(reader.get()));
    if (auto taken = budget.take_bytes(static_cast<std::uint64_t>(got)); !taken)
      return std::unexpected(std::move(taken.error()));
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

}  // namespace services::game::runtime::downloads
