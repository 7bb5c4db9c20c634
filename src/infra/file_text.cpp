#include "infra/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "infra/unique_fd.hpp"
#include "infra/utf8.hpp"

namespace infra::file_text {

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(std::system_category().message(errno));
  // A regular file is read straight into a buffer of its size, one byte more to see its end
  // in the next call; other files (pipes, /proc) report no size and grow the buffer as needed.
  struct stat status {};
  const bool sized =
      ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
  std::string text(sized ? static_cast<std::size_t>(status.st_size) + 1 : 16384, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::system_category().message(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  text.resize(used);
  return text;
}

std::expected<std::string, std::string> read_text(const std::filesystem::path& path) {
  auto text = read_bytes(path);
  if (text && !utf8::is_valid(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

}  // namespace infra::file_text
