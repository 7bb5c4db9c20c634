#include "platform/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace platform::file_read {
namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;

std::unexpected<ReadError> failed(Refusal refusal, int code = 0) {
  return std::unexpected(ReadError{refusal, code});
}

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The next bytes into `buffer`: how many came (0 at the end), or the system's errno.
std::expected<std::size_t, ReadError> read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return failed(Refusal::system, errno);
  }
}

}  // namespace

std::expected<int, ReadError> open_regular(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer; O_NOCTTY keeps a terminal's device
  // from becoming this process's terminal.
  constexpr int opening = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), opening | O_NONBLOCK);
  if (fd < 0 && errno == EWOULDBLOCK) {
    // A regular file that another holds a lease of (a file server's) is opened once the lease
    // is given up, which the system bounds, as it always was.
    struct stat status {};
    const int looked = ::stat(path.c_str(), &status);
    if (looked == 0 && !S_ISREG(status.st_mode)) return failed(Refusal::not_regular);
    if (looked == 0) fd = ::open(path.c_str(), opening);
  }
  // A socket cannot be opened at all.
  if (fd < 0) return failed(errno == ENXIO ? Refusal::not_regular : Refusal::system, errno);
  struct stat status {};
  ReadError refused{};
  if (::fstat(fd, &status) != 0)
    refused.code = errno;
  else if (S_ISDIR(status.st_mode))
    refused.code = EISDIR;
  else if (!S_ISREG(status.st_mode))
    refused.refusal = Refusal::not_regular;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    refused.code = errno;
  else
    return fd;
  ::close(fd);
  return std::unexpected(refused);
}

std::expected<std::string, ReadError> read_up_to(const std::filesystem::path& path,
                                                 std::uint64_t max_bytes) {
  const auto opened = open_regular(path);
  if (!opened) return std::unexpected(opened.error());
  const OpenFile fd(*opened);
  struct stat status {};
  const bool sized = ::fstat(fd.get(), &status) == 0 && status.st_size > 0;
  if (sized && static_cast<std::uint64_t>(status.st_size) > max_bytes)
    return failed(Refusal::too_large);
  // A file of no size (a /proc file) reserves the bound's room up front, which costs no memory
  // until bytes fill it, and takes it a block at a time: a buffer that grew instead would copy
  // itself, holding twice the bytes at its last step. A sized file is read into its size and
  // one byte, to see its end in the next read.
  const std::size_t room = static_cast<std::size_t>(max_bytes) + 1;
  std::string text;
  text.reserve(sized ? static_cast<std::size_t>(status.st_size) + 1 : room);
  if (sized) text.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (used >= room) return failed(Refusal::too_large);
      text.resize(std::min(room, used + kBlockBytes));
    }
    const auto n = read_some(fd.get(), text.data() + used, text.size() - used);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    used += *n;
  }
  text.resize(used);
  return text;
}

std::expected<void, ReadError> read_in_blocks(const std::filesystem::path& path,
                                              const Block& block) {
  const auto opened = open_regular(path);
  if (!opened) return std::unexpected(opened.error());
  const OpenFile fd(*opened);
  std::vector<char> buffer(kBlockBytes);
  for (;;) {
    const auto n = read_some(fd.get(), buffer.data(), buffer.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return {};
    block(std::string_view(buffer.data(), *n));
  }
}

std::string message(const ReadError& error, const std::filesystem::path& path,
                    std::uint64_t bound) {
  switch (error.refusal) {
    case Refusal::not_regular:
      return "Файл " + path.string() + " не является обычным файлом";
    case Refusal::too_large:
      return "Файл " + path.string() + " больше " + size_text(bound);
    case Refusal::system:
      break;
  }
  return std::system_category().message(error.code);
}

std::string size_text(std::uint64_t bytes) {
  struct Unit {
    std::uint64_t size;
    const char* name;
  };
  for (const Unit unit :
       {Unit{1ull << 30, "ГиБ"}, Unit{1ull << 20, "МиБ"}, Unit{1ull << 10, "КиБ"}})
    if (bytes >= unit.size && bytes % unit.size == 0)
      return std::to_string(bytes / unit.size) + " " + unit.name;
  return std::to_string(bytes) + " байт";
}

}  // namespace platform::file_read
