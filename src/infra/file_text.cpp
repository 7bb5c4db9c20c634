#include "infra/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "infra/try.hpp"
#include "infra/unique_fd.hpp"
#include "infra/utf8.hpp"

namespace infra::file_text {

namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;

std::string system_text() { return std::system_category().message(errno); }

std::expected<UniqueFd, std::string> open_for_reading(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(system_text());
  return fd;
}

// The next bytes into `buffer`: how many came (0 at the end), or the system's error text.
std::expected<std::size_t, std::string> read_some(const UniqueFd& fd, char* buffer,
                                                  std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(system_text());
  }
}

// The bytes, or none once more than `max_bytes` came: the buffer never holds more than the bound
// and one byte (which tells a file past it), whatever size the file reported when it was opened.
// A file of no size (a pipe, a /proc file) reserves that room up front, which costs no memory
// until bytes fill it, and takes it a block at a time: a buffer that grew instead would copy
// itself, holding twice the bytes at its last step.
std::expected<std::optional<std::string>, std::string> read_up_to(const std::filesystem::path& path,
                                                                  std::uint64_t max_bytes) {
  const UniqueFd fd = TRY(open_for_reading(path));
  struct stat status {};
  const bool sized =
      ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
  if (sized && static_cast<std::uint64_t>(status.st_size) > max_bytes)
    return std::optional<std::string>{};
  const std::size_t room = static_cast<std::size_t>(max_bytes) + 1;
  std::string text;
  text.reserve(sized ? static_cast<std::size_t>(status.st_size) + 1 : room);
  // A sized file is read into its size and one byte, to see its end in the next read.
  if (sized) text.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (used >= room) return std::optional<std::string>{};
      text.resize(std::min(room, used + kBlockBytes));
    }
    const std::size_t n = TRY(read_some(fd, text.data() + used, text.size() - used));
    if (n == 0) break;
    used += n;
  }
  text.resize(used);
  return std::optional(std::move(text));
}

}  // namespace

std::string too_large(const std::filesystem::path& path, File kind) {
  return body_bounds::too_large_message("Файл " + path.string(), body_bounds::max_bytes(kind));
}

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path, File kind) {
  auto bytes = TRY(read_up_to(path, body_bounds::max_bytes(kind)));
  if (!bytes) return std::unexpected(too_large(path, kind));
  return std::move(*bytes);
}

std::expected<std::string, std::string> read_text(const std::filesystem::path& path, File kind) {
  auto text = read_bytes(path, kind);
  if (text && !utf8::is_valid(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

std::expected<void, std::string> read_in_blocks(const std::filesystem::path& path,
                                                const Block& block) {
  const UniqueFd fd = TRY(open_for_reading(path));
  std::vector<char> buffer(kBlockBytes);
  for (;;) {
    const std::size_t n = TRY(read_some(fd, buffer.data(), buffer.size()));
    if (n == 0) return {};
    block(std::string_view(buffer.data(), n));
  }
}

}  // namespace infra::file_text
