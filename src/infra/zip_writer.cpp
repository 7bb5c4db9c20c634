#include "infra/zip_writer.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>

#include "infra/temp_file.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_names.hpp"

namespace infra {

void ZipWriter::Closer::operator()(archive* a) const { archive_write_free(a); }

ZipWriter::ZipWriter(std::unique_ptr<archive, Closer> a, UniqueFd file, int held)
    : archive_(std::move(a)), file_(std::move(file)), held_(held) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

std::string ZipWriter::error() const {
  const char* text = archive_error_string(archive_.get());
  return text ? text : "unknown archive error";
}

std::string ZipWriter::failed() {
  const int code = archive_errno(archive_.get());
  // libarchive keeps its own refusals under EILSEQ, EINVAL or a negative code; any other errno
  // comes from writing the file.
  if (code > 0 && code != EILSEQ && code != EINVAL)
    failure_ = "i/o error: " + system_text(code);
  else
    failure_ = "invalid Zip archive: " + error();
  return error();
}

std::expected<ZipWriter, std::string> ZipWriter::to_file(UniqueFd file) {
  const int fd = file.get();
  return writing_to(fd, std::move(file));
}

std::expected<ZipWriter, std::string> ZipWriter::to_held_file(int fd) {
  return writing_to(fd, UniqueFd());
}

std::expected<ZipWriter, std::string> ZipWriter::writing_to(int fd, UniqueFd owned) {
  const Utf8NamesScope utf8_names;
  std::unique_ptr<archive, Closer> a(archive_write_new());
  if (!a) return std::unexpected("out of memory");
  auto fail = [&]() -> std::expected<ZipWriter, std::string> {
    const char* text = archive_error_string(a.get());
    return std::unexpected(text ? text : "unknown archive error");
  };
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK) return fail();
  if (archive_write_set_options(a.get(), "zip:compression=deflate") != ARCHIVE_OK) return fail();
  // Names are stored as UTF-8, and one that is not ASCII carries the UTF-8 flag (bit 11), so
  // other tools do not read it as CP437.
  if (archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK) return fail();
  // A ZIP is not a tape: no padding of the last block.
  archive_write_set_bytes_per_block(a.get(), 64 * 1024);
  archive_write_set_bytes_in_last_block(a.get(), 1);
  if (archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) return fail();
  const int held = owned ? -1 : fd;
  return ZipWriter(std::move(a), std::move(owned), held);
}

std::expected<void, std::string> ZipWriter::begin_entry(std::string_view name,
                                                        std::uint64_t /*size*/,
                                                        std::time_t modified) {
  // The library cannot store such a name under the UTF-8 flag (and crashes on some).
  if (!utf8::is_valid(name)) {
    failure_ = "invalid Zip archive: entry name is not valid UTF-8";
    return std::unexpected(std::string("entry name is not valid UTF-8"));
  }
  const Utf8NamesScope utf8_names;
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                      archive_entry_free);
  if (!entry) return std::unexpected("out of memory");
  const std::string path(name);
  archive_entry_set_pathname_utf8(entry.get(), path.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  // No size is declared: a file that shrinks while it is copied must still give a sound entry,
  // so the lengths are those written, recorded after the data.
  archive_entry_set_mtime(entry.get(), modified, 0);
  if (archive_write_header(archive_.get(), entry.get()) < ARCHIVE_WARN)
    return std::unexpected(failed());
  return {};
}

std::expected<void, std::string> ZipWriter::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const la_ssize_t n = archive_write_data(archive_.get(), bytes.data(), bytes.size());
    if (n < 0) return std::unexpected(failed());
    // The entry is full: the rest is beyond its declared size.
    if (n == 0) return {};
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> ZipWriter::add_entry(std::string_view name, std::string_view bytes,
                                                      std::time_t modified) {
  if (auto begun = begin_entry(name, bytes.size(), modified); !begun) return begun;
  return write(std::span<const char>(bytes.data(), bytes.size()));
}

std::expected<void, std::string> ZipWriter::finish() {
  const Utf8NamesScope utf8_names;
  if (archive_write_close(archive_.get()) != ARCHIVE_OK) return std::unexpected(failed());
  if (held_ >= 0) {
    if (::fdatasync(held_) == 0) return {};
    const std::string error = system_text(errno);
    failure_ = "i/o error: " + error;
    return std::unexpected(error);
  }
  auto closed = file_.close();
  if (!closed) failure_ = "i/o error: " + closed.error();
  return closed;
}

}  // namespace infra
