#pragma once
// Streamed SHA-1 (OpenSSL EVP): fed chunk by chunk, never holding a whole file.
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace infra::sha1 {

class Hasher {
 public:
  Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  ~Hasher();

  void update(std::span<const char> bytes);
  // 40 lower-case hexadecimal digits of everything fed so far; the hasher starts over after.
  std::string finish_hex();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

// 40 lower-case hexadecimal digits of the bytes' SHA-1.
std::string hex_of(std::string_view bytes);

// The SHA-1 of a file read in blocks; the error is the system's text.
std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path);

// Same length and the same digits, letters compared without regard to ASCII case.
bool hex_equal(std::string_view a, std::string_view b);

}  // namespace infra::sha1
