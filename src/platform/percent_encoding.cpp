/*
 * Copies unreserved bytes and writes the others as two hex digits, byte by byte, so a multi-byte
 * UTF-8 character becomes several escapes.
 */
#include "platform/percent_encoding.hpp"

namespace platform {

std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high half comes first: "/" is 0x2F, giving digits 2 and 15, so "%2F".
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace platform
