#include "infra/name_fold.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <functional>
#include <string>

namespace infra {
namespace {

bool dropped_at_end(char16_t c) { return c == u'.' || c == u' '; }

}  // namespace

std::uint64_t name_fold_key(std::string_view path) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(path.data(), static_cast<std::int32_t>(path.size())));
  // Upper case first: an upcase table makes one of ı and i, which case folding keeps apart.
  text.toUpper(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString folded = fold->normalize(text, status);
    if (U_SUCCESS(status)) text = std::move(folded);
  }
  std::u16string key;
  key.reserve(static_cast<std::size_t>(text.length()));
  const auto end_component = [&key] {
    while (!key.empty() && dropped_at_end(key.back())) key.pop_back();
  };
  for (std::int32_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c == u'/') end_component();
    key.push_back(c);
  }
  end_component();
  return std::hash<std::u16string_view>{}(key);
}

}  // namespace infra
