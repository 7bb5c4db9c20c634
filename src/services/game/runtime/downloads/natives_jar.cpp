#include "services/game/runtime/downloads/natives_jar.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/relative_path.hpp"
#include "infra/temp_file.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

class OutputFile {
 public:
  explicit OutputFile(int fd) : fd_(fd) {}
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  int fd() const { return fd_; }
  std::expected<void, std::string> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return {};
  }

 private:
  int fd_;
};

std::string archive_error_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

std::expected<void, std::string> create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Ошибка создания папки: " + ec.message());
  return {};
}

std::expected<void, std::string> copy_entry(archive* a, const fs::path& output) {
  if (auto parent = create_folders(output.parent_path()); !parent) return parent;
  OutputFile file(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.fd() < 0)
    return std::unexpected("Ошибка создания файла: " + std::string(std::strerror(errno)));
  char buffer[64 * 1024];
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) return std::unexpected("Ошибка копирования: " + archive_error_text(a));
    if (auto ok = infra::write_all(file.fd(),
                                   std::span<const char>(buffer, static_cast<std::size_t>(got)));
        !ok)
      return std::unexpected("Ошибка копирования: " + ok.error());
  }
  if (auto closed = file.close(); !closed)
    return std::unexpected("Ошибка копирования: " + closed.error());
  return {};
}

// A ZIP without entries is only its end record, which the reader does not recognise as a ZIP.
bool is_empty_zip(int fd) {
  char head[4];
  return ::pread(fd, head, sizeof head, 0) == 4 &&
         std::string_view(head, 4) == std::string_view("PK\x05\x06", 4);
}

}  // namespace

std::expected<void, std::string> extract_natives_jar(const fs::path& jar,
                                                     const fs::path& destination) {
  // Opening the file ourselves keeps "cannot open" apart from "not a ZIP".
  const int fd = ::open(jar.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected("Не удалось открыть jar: " + std::string(std::strerror(errno)));
  OutputFile jar_file(fd);

  ArchiveReader reader(archive_read_new());
  if (!reader) return std::unexpected("Ошибка zip: out of memory");
  archive_read_support_format_zip_seekable(reader.get());
  archive_read_support_filter_all(reader.get());
  if (archive_read_open_fd(reader.get(), fd, 64 * 1024) != ARCHIVE_OK) {
    if (is_empty_zip(fd)) return {};
    return std::unexpected("Ошибка zip: " + archive_error_text(reader.get()));
  }

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      // An archive that gives no entry at all is not a ZIP this reader understands.
      return std::unexpected(
          (archive_file_count(reader.get()) == 0 ? "Ошибка zip: " : "Ошибка чтения entry: ") +
          archive_error_text(reader.get()));
    }
    const char* raw = archive_entry_pathname(entry);
    const std::string_view name = raw ? raw : "";
    if (name.empty() || name.ends_with('/')) continue;
    if (name.starts_with("META-INF/")) continue;
    auto output = app::paths::join_inside(destination, name);
    if (!output) continue;
    // A backslash-terminated name is a folder by the ZIP rule; so is any entry typed as one.
    if (name.ends_with('\\') || archive_entry_filetype(entry) == AE_IFDIR) {
      if (auto made = create_folders(*output); !made) return made;
      continue;
    }
    if (auto copied = copy_entry(reader.get(), *output); !copied) return copied;
  }
  return {};
}

}  // namespace services::game::runtime::downloads
