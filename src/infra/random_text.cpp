/*
 * Turns bytes of OpenSSL's RAND_bytes into letters and digits, drawing pools of 64 until the text
 * is full; a failed draw throws, so no partly random text is returned.
 */
#include "infra/random_text.hpp"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace infra::random_text {

std::string alphanumeric(std::size_t length) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // 62 * 4 = 248: bytes from 248 up are dropped so every character is equally likely.
  constexpr unsigned limit = 248;
  std::string out;
  out.reserve(length);
  std::array<unsigned char, 64> pool{};
  while (out.size() < length) {
    if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1)
      throw std::runtime_error("the system's random generator failed");
    for (unsigned char b : pool) {
      if (b >= limit) continue;
      // Each character has four byte values: 0, 62, 124 and 186 all give 'A'.
      out += alphabet[b % alphabet.size()];
      if (out.size() == length) break;
    }
  }
  return out;
}

}  // namespace infra::random_text
