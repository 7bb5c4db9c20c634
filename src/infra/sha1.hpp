#pragma once
// Streamed SHA-1 (OpenSSL EVP): fed chunk by chunk, never holding a whole file.
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "infra/digest.hpp"

namespace infra::sha1 {

// finish_hex() gives 40 lower-case hexadecimal digits.
class Hasher : public digest::Hasher {
 public:
  Hasher() : digest::Hasher(digest::Algorithm::sha1) {}
};

// 40 lower-case hexadecimal digits of the bytes' SHA-1.
std::string hex_of(std::string_view bytes);

// The SHA-1 of a file read in blocks; the error is the system's text.
std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path);

// Same length and the same digits, letters compared without regard to ASCII case.
bool hex_equal(std::string_view a, std::string_view b);

}  // namespace infra::sha1
