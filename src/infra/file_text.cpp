#include "infra/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "infra/utf8.hpp"

namespace infra::file_text {

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(std::system_category().message(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::expected<std::string, std::string> read_text(const std::filesystem::path& path) {
  auto text = read_bytes(path);
  if (text && !utf8::is_valid(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

}  // namespace infra::file_text
