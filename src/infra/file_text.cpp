#include "infra/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unique_fd.hpp"
#include "infra/utf8.hpp"

namespace infra::file_text {

namespace {

constexpr std::uint64_t UNBOUNDED = ~std::uint64_t{0};

// The bytes, or none once more than `max_bytes` came.
std::expected<std::optional<std::string>, std::string> read_up_to(const std::filesystem::path& path,
                                                                  std::uint64_t max_bytes) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(std::system_category().message(errno));
  // A regular file is read straight into a buffer of its size, one byte more to see its end
  // in the next call; other files (pipes, /proc) report no size and grow the buffer as needed.
  struct stat status {};
  const bool sized =
      ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
  if (sized && static_cast<std::uint64_t>(status.st_size) > max_bytes)
    return std::optional<std::string>{};
  std::string text(sized ? static_cast<std::size_t>(status.st_size) + 1 : 16384, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used > max_bytes) return std::optional<std::string>{};
    if (used == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::system_category().message(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_bytes) return std::optional<std::string>{};
  text.resize(used);
  return std::optional(std::move(text));
}

}  // namespace

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path) {
  auto bytes = TRY(read_up_to(path, UNBOUNDED));
  return std::move(*bytes);
}

std::expected<std::string, std::string> read_text(const std::filesystem::path& path) {
  auto text = read_bytes(path);
  if (text && !utf8::is_valid(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

std::expected<std::string, std::string> read_text_at_most(const std::filesystem::path& path,
                                                          std::uint64_t max_bytes) {
  auto bytes = TRY(read_up_to(path, max_bytes));
  if (!bytes)
    return std::unexpected("файл " + path.string() + " больше " + text::size_text(max_bytes));
  if (!utf8::is_valid(*bytes)) return std::unexpected("stream did not contain valid UTF-8");
  return std::move(*bytes);
}

}  // namespace infra::file_text
