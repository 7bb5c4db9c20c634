#include "infra/file_text.hpp"

#include <system_error>

#include "infra/utf8.hpp"
#include "platform/file_read.hpp"

namespace infra::file_text {

namespace {

namespace file_read = platform::file_read;

// The failure's words; a refusal by size names the kind's bound.
std::string message(const file_read::ReadError& error, const std::filesystem::path& path,
                    std::uint64_t bound) {
  switch (error.refusal) {
    case file_read::Refusal::not_regular:
      return not_regular(path);
    case file_read::Refusal::too_large:
      return body_bounds::too_large_message("Файл " + path.string(), bound);
    case file_read::Refusal::system:
      break;
  }
  return std::system_category().message(error.code);
}

}  // namespace

std::string too_large(const std::filesystem::path& path, File kind) {
  return body_bounds::too_large_message("Файл " + path.string(), body_bounds::max_bytes(kind));
}

std::string not_regular(const std::filesystem::path& path) {
  return "Файл " + path.string() + " не является обычным файлом";
}

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path, File kind) {
  const std::uint64_t bound = body_bounds::max_bytes(kind);
  auto bytes = file_read::read_up_to(path, bound);
  if (!bytes) return std::unexpected(message(bytes.error(), path, bound));
  return std::move(*bytes);
}

std::expected<std::string, std::string> read_text(const std::filesystem::path& path, File kind) {
  auto text = read_bytes(path, kind);
  if (text && !utf8::is_valid(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

std::expected<void, std::string> read_in_blocks(const std::filesystem::path& path,
                                                const Block& block) {
  auto read = file_read::read_in_blocks(path, block);
  if (!read) return std::unexpected(message(read.error(), path, 0));
  return {};
}

std::expected<UniqueFd, std::string> open_regular(const std::filesystem::path& path) {
  auto fd = file_read::open_regular(path);
  if (!fd) return std::unexpected(message(fd.error(), path, 0));
  return UniqueFd(*fd);
}

}  // namespace infra::file_text
