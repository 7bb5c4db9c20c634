/*
 * Encodes bytes through OpenSSL and decodes text with its own strict reader. `decode` first checks
 * the length, the padding and every symbol against a lookup table, and only then gathers bits into
 * bytes, so the second loop can use the table without further checks.
 */
#include "infra/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace infra::base64 {
namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t NOT_A_SYMBOL = 0xFF;

// Turns the alphabet into a table indexed by byte, built at compile time. All 256 entries exist,
// so any input byte is a valid index.
constexpr std::array<std::uint8_t, 256> symbol_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(NOT_A_SYMBOL);
  for (std::size_t i = 0; i < ALPHABET.size(); ++i)
    values[static_cast<std::uint8_t>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
  return values;
}
constexpr auto VALUES = symbol_values();

std::string symbol_text(char c) {
  // Without the cast, a byte above 0x7F could be negative where char is signed and would be
  // reported wrongly.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  return "byte " + std::to_string(byte);
}

std::string at(std::size_t offset) { return " at offset " + std::to_string(offset); }

}  // namespace

std::string encode(std::string_view bytes) {
  // Rounds up to whole groups of three: 4 bytes give 4 * (6 / 3) = 8 characters. EVP_EncodeBlock
  // also writes a final NUL, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::expected<std::string, std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0)
    return std::unexpected("invalid length " + std::to_string(text.size()) +
                           " (not a multiple of 4)");
  std::size_t padding = 0;
  // At most two "=" are taken as padding. Any other one stays among the symbols and is refused
  // below, since "=" is not in the alphabet.
  if (text.ends_with("=")) padding = text.ends_with("==") ? 2 : 1;
  const std::size_t symbols = text.size() - padding;
  for (std::size_t i = 0; i < symbols; ++i) {
    if (VALUES[static_cast<std::uint8_t>(text[i])] == NOT_A_SYMBOL)
      return std::unexpected("invalid symbol " + symbol_text(text[i]) + at(i));
  }
  std::string out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    // Old bits shifted out at the top have already been written, so the overflow is harmless. For
    // "QQ==" both symbols are 16: bits becomes 1040 with 12 held, 1040 >> 4 gives 65 ("A"), and
    // the 4 bits left are zero. "QR==" leaves a 1 there and is refused.
    bits = (bits << 6) | VALUES[static_cast<std::uint8_t>(text[i])];
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  // With one or two padding symbols, the last symbol carries 4 or 2 bits that no byte uses.
  if (held > 0 && (bits & ((1u << held) - 1)) != 0)
    return std::unexpected("invalid last symbol " + symbol_text(text[symbols - 1]) +
                           at(symbols - 1) + " (its unused bits are not zero)");
  return out;
}

}  // namespace infra::base64
