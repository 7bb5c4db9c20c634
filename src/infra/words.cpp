/*
 * Splits text in one pass over its code points, remembering only where the current word began. The
 * words are views, so the caller's text has to outlive the result.
 */
#include "infra/words.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace infra::words {

std::vector<std::string_view> split_whitespace(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::vector<std::string_view> out;
  std::int32_t word_start = -1;
  std::int32_t i = 0;
  while (i < length) {
    // U8_NEXT moves i past the code point, so its start is kept here: a word ends before the
    // space, not after it.
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && word_start >= 0) {
      out.push_back(text.substr(static_cast<std::size_t>(word_start),
                                static_cast<std::size_t>(at - word_start)));
      word_start = -1;
    } else if (!space && word_start < 0) {
      word_start = at;
    }
  }
  // A word that runs to the end of the text meets no closing space, so it is added here.
  if (word_start >= 0) out.push_back(text.substr(static_cast<std::size_t>(word_start)));
  return out;
}

}  // namespace infra::words
