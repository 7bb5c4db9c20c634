#pragma once
// Digests of bytes held in memory or of a file, as lower-case hexadecimal text.
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace infra::digest {

enum class Algorithm { sha1, sha256, sha512, blake2b512 };

// Two lower-case hexadecimal digits per byte.
std::string hex_lower(std::span<const unsigned char> bytes);

std::string hex_of(std::string_view bytes, Algorithm algorithm);

// A digest fed chunk by chunk, never holding the bytes.
class Hasher {
 public:
  explicit Hasher(Algorithm algorithm);
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  ~Hasher();

  void update(std::span<const char> bytes);
  // The digest's bytes of everything fed so far; the hasher starts over after.
  std::string finish();
  // The same as lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

// The digest's bytes of a file read in blocks; the error is the system's text.
std::expected<std::string, std::string> of_file(const std::filesystem::path& path,
                                                Algorithm algorithm);
// The same as lower-case hexadecimal digits.
std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path,
                                                    Algorithm algorithm);

}  // namespace infra::digest

namespace infra::sha512 {

// 128 lower-case hexadecimal digits.
inline std::string hex_of(std::string_view bytes) {
  return digest::hex_of(bytes, digest::Algorithm::sha512);
}

}  // namespace infra::sha512
