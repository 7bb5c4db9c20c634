/*
 * Runs one table of byte strings through is_valid, to_lossy and is_blank, so each string pins all
 * three answers at once.
 */
#include "infra/utf8.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ValidityLossyAndBlank) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::string lossy;
    bool blank;
  };
  // Well-formed input passes to_lossy unchanged. Otherwise one U+FFFD stands for each rejected
  // piece: \xe2\x82 is one piece, as it could begin a character, while \xc0\xaf gives two and
  // \xed\xa0\x80 three, since no valid character starts that way.
  const Case cases[] = {
      {"empty", "", true, "", true},
      {"ascii", "settings.json", true, "settings.json", false},
      {"cyrillic", "Мир", true, "Мир", false},
      {"ascii blanks", " \t\r\n\v\f", true, " \t\r\n\v\f", true},
      {"unicode blanks", "\u0085\u00a0\u2028\u3000", true, "\u0085\u00a0\u2028\u3000", true},
      {"zero width space is not white space", "\u200b", true, "\u200b", false},
      {"stray byte",
       "a\xff"
       "b",
       false,
       "a\uFFFD"
       "b",
       false},
      {"truncated sequence", "\xe2\x82", false, "\uFFFD", false},
      {"overlong slash", "\xc0\xaf", false, "\uFFFD\uFFFD", false},
      {"surrogate", "\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(infra::utf8::is_valid(c.bytes), c.valid);
    EXPECT_EQ(infra::utf8::to_lossy(c.bytes), c.lossy);
    EXPECT_EQ(infra::utf8::is_blank(c.bytes), c.blank);
  }
}

}  // namespace
