/*
 * Lowers UTF-8 by way of ICU's UTF-16 string, under the root locale so that the user's language
 * cannot change the result.
 */
#include "infra/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace infra::unicode_case {

std::string to_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace infra::unicode_case
