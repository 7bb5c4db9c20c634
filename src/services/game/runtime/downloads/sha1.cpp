// Checksums of downloaded files and the message of one that does not match.
#include "infra/sha1.hpp"

#include "services/game/runtime/downloads.hpp"

namespace services::game::runtime::downloads {

// On success the digest passes through unchanged; on failure the path is added to the reader's
// error text.
std::expected<std::string, std::string> sha1_hex_of_file(const std::filesystem::path& path) {
  auto sum = infra::sha1::hex_of_file(path);
  if (!sum)
    return std::unexpected("Не удалось прочитать файл '" + path.string() +
                           "' для SHA1: " + sum.error());
  return sum;
}

std::string digest_mismatch(std::string_view label, std::string_view name,
                            std::string_view expected, std::string_view actual) {
  return std::string(label) + " не совпал для " + std::string(name) + " (ожидалось " +
         std::string(expected) + ", получено " + std::string(actual) + ")";
}

// All four parameters are string views, so the compiler does not notice a swap. The order also
// differs from digest_mismatch: here the actual digest comes before the expected one and the name
// is last, there the name is second.
std::expected<void, std::string> check_digest(std::string_view label, std::string_view actual,
                                              std::string_view expected, std::string_view name) {
  if (infra::sha1::hex_equal(actual, expected)) return {};
  return std::unexpected(digest_mismatch(label, name, expected, actual));
}

}  // namespace services::game::runtime::downloads
