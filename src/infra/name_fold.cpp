/*
 * Folds paths through ICU into one comparable spelling and hashes it.
 */
#include "infra/name_fold.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <functional>

namespace infra {
namespace {

bool dropped_at_end(char16_t c) { return c == u'.' || c == u' '; }

}  // namespace

std::string name_fold_text(std::string_view path) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(path.data(), static_cast<std::int32_t>(path.size())));
  // Upper case first: an upcase table makes one of ı and i, which case folding keeps apart.
  text.toUpper(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  // If ICU fails here, the upper-case text is carried on, so the result is then not in lower case.
  if (U_SUCCESS(status)) {
    icu::UnicodeString folded = fold->normalize(text, status);
    if (U_SUCCESS(status)) text = std::move(folded);
  }
  icu::UnicodeString folded;
  // Runs after normalising, which can itself produce dots: a full-width full stop becomes ".". It
  // stops at a "/", so "a. /b." gives "a/b" and a component of dots alone becomes empty.
  const auto end_component = [&folded] {
    while (!folded.isEmpty() && dropped_at_end(folded.charAt(folded.length() - 1)))
      folded.truncate(folded.length() - 1);
  };
  for (std::int32_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c == u'/') end_component();
    folded.append(c);
  }
  end_component();
  std::string out;
  folded.toUTF8String(out);
  return out;
}

std::uint64_t name_fold_key(std::string_view path) {
  // std::hash promises equal results only within one run of the program, so the key is not fit for
  // storing.
  return std::hash<std::string>{}(name_fold_text(path));
}

}  // namespace infra
