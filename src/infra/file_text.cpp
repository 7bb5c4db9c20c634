/*
 * Reads files through the platform layer and turns its refusals into message texts. Whole reads
 * take their size bound from the file's kind, and the text read adds a UTF-8 check to the byte
 * read. Block reads and plain opens have no bound.
 */
#include "infra/file_text.hpp"

#include "infra/utf8.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_read.hpp"

namespace infra::file_text {

namespace file_read = platform::file_read;

std::string too_large(const std::filesystem::path& path, File kind) {
  // Builds the refusal without touching the file; the 0 fills the error-number place, as no system
  // call failed.
  return file_read::message({file_read::Refusal::too_large, 0}, path, body_bounds::max_bytes(kind));
}

std::string not_regular(const std::filesystem::path& path) {
  return file_read::message({file_read::Refusal::not_regular, 0}, path, 0);
}

std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path, File kind) {
  const std::uint64_t bound = body_bounds::max_bytes(kind);
  auto bytes = file_read::read_up_to(path, bound);
  if (!bytes) return std::unexpected(file_read::message(bytes.error(), path, bound));
  return std::move(*bytes);
}

std::expected<std::string, std::string> read_text(const std::filesystem::path& path, File kind) {
  auto text = read_bytes(path, kind);
  // A failed read skips this check and keeps its own message.
  if (text && !utf8::is_valid(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

std::expected<void, std::string> read_in_blocks(const std::filesystem::path& path,
                                                const Block& block) {
  auto read = file_read::read_in_blocks(path, block);
  // No size bound applies to this read, so 0 is passed in its place.
  if (!read) return std::unexpected(file_read::message(read.error(), path, 0));
  return {};
}

std::expected<UniqueFd, std::string> open_regular(const std::filesystem::path& path) {
  auto fd = file_read::open_regular(path);
  if (!fd) return std::unexpected(file_read::message(fd.error(), path, 0));
  // Closed beside any lock this process holds of the file, which its close could let go.
  return UniqueFd(*fd, platform::file_lock::close_beside);
}

}  // namespace infra::file_text
