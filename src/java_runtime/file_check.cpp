/*
 * Decides whether a runtime file on disk can be kept and adjusts its execute bits. The check goes
 * from cheap to costly: file kind, then size, then a hash over the whole content, so a file of the
 * wrong size is turned down without being read. A mismatch is a plain false; the error side is
 * left for a read that failed.
 */
#include "java_runtime/file_check.hpp"

#include <cstdio>
#include <system_error>

#include "infra/body_bounds.hpp"
#include "infra/debug_form.hpp"
#include "infra/file_text.hpp"
#include "infra/sha1.hpp"
#include "java_runtime/log.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms EXECUTE_BITS =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

}  // namespace

std::expected<bool, std::string> verify_cache(const fs::path& path, std::uint64_t expected_size,
                                              std::string_view expected_sha1) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // The status follows symbolic links, so a link to a regular file counts as one; a missing file
  // is a mismatch, not a failure.
  if (ec || !fs::is_regular_file(status)) return false;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return false;
  if (expected_size != 0 && size != expected_size) return false;
  if (expected_size == 0 && size == 0) return false;
  // No download of a runtime file brings more, so a larger one is not the file listed.
  if (size > infra::body_bounds::MAX_RUNTIME_FILE_BYTES) return false;
  // With no hash the size has to decide: a declared 1200 bytes that matched above passes, while an
  // entry with neither size nor hash does not.
  if (expected_sha1.empty()) return expected_size != 0;

  infra::sha1::Hasher hasher;
  auto read = infra::file_text::read_in_blocks(path, [&](std::string_view block) {
    hasher.update(std::span<const char>(block.data(), block.size()));
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return infra::sha1::hex_equal(hasher.finish_hex(), expected_sha1);
}

std::expected<void, std::string> set_executable(const fs::path& path, Execute execute) {
  std::error_code ec;
  const fs::perms current = fs::status(path, ec).permissions();
  if (ec) return std::unexpected(ec.message());
  // The other mode bits are carried over because the call below replaces the whole mode: on turns
  // 0644 into 0755, off turns it back.
  const fs::perms next = execute == Execute::on ? current | EXECUTE_BITS : current & ~EXECUTE_BITS;
  fs::permissions(path, next, fs::perm_options::replace, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::expected<void, std::string> ensure_executable(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status))
    return std::unexpected("Файл не найден: " + infra::debug_form::debug_quoted(path.string()));
  // A file its owner can already run is left untouched; otherwise one bit is added, 0644 becoming
  // 0744.
  if ((status.permissions() & fs::perms::owner_exec) != fs::perms::none) return {};
  fs::permissions(path, status.permissions() | fs::perms::owner_exec, fs::perm_options::replace,
                  ec);
  if (ec) return std::unexpected(ec.message());
  log("Выставлен флаг исполнения для " + infra::debug_form::debug_quoted(path.string()));
  return {};
}

}  // namespace java_runtime
