/*
 * Decodes, checks and trims UTF-8 through ICU's macros, which walk a byte array by index. Lossy
 * conversion joins the other functions: it validates first, and only ill-formed text is decoded to
 * code points and encoded again. No state is kept between calls.
 */
#include "infra/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace infra::utf8 {
namespace {

const std::uint8_t* bytes_of(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace

bool is_valid(std::string_view bytes) {
  const std::uint8_t* s = bytes_of(bytes);
  const std::int32_t length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves i past the sequence it reads, so the loop ends on bad input too; an ill-formed
    // sequence gives a negative c.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::u32string code_points(std::string_view bytes) {
  const std::uint8_t* s = bytes_of(bytes);
  const std::int32_t length = static_cast<std::int32_t>(bytes.size());
  std::u32string out;
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT_OR_FFFD(s, i, length, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

void append(std::string& out, char32_t code_point) {
  char buf[U8_MAX_LENGTH];
  std::int32_t n = 0;
  // The macro checks nothing, so code_point has to be a Unicode scalar value, which needs at most
  // the four bytes of buf.
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(code_point));
  out.append(buf, static_cast<std::size_t>(n));
}

std::string to_lossy(std::string_view bytes) {
  // Well-formed text, the usual case, comes out as it went in: no round trip through code points.
  if (is_valid(bytes)) return std::string(bytes);
  std::string out;
  // Only a first estimate: U+FFFD takes three bytes, so replacing a single bad byte lengthens the
  // text.
  out.reserve(bytes.size());
  for (char32_t c : code_points(bytes)) append(out, c);
  return out;
}

bool is_blank(std::string_view text) {
  const std::uint8_t* s = bytes_of(text);
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

std::string_view cut_to(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // The early return makes text[cut] a valid index. With "aé" (61 C3 A9) and a limit of 2, text[2]
  // is a continuation byte, so cut drops to 1, where C3 starts a character, and "a" is left.
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace infra::utf8
