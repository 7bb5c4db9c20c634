/*
 * Binds the shared digest code to SHA-1, for files and for bytes in memory, and compares digests
 * as text without regard to letter case.
 */
#include "infra/sha1.hpp"

#include "infra/digest.hpp"
#include "infra/text.hpp"

namespace infra::sha1 {

std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path) {
  return digest::hex_of_file(path, digest::Algorithm::sha1);
}

std::string hex_of(std::string_view bytes) {
  return digest::hex_of(bytes, digest::Algorithm::sha1);
}

bool hex_equal(std::string_view a, std::string_view b) {
  return infra::text::equals_ascii_ci(a, b);
}

}  // namespace infra::sha1
