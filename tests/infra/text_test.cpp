#include "infra/text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace infra::text;

TEST(Text, AsciiLowerChangesOnlyAsciiCapitals) {
  EXPECT_EQ(ascii_lower("NeoForge-1.20"), "neoforge-1.20");
  EXPECT_EQ(ascii_lower("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // "Été" keeps its É
  EXPECT_EQ(ascii_lower("@[`{"), "@[`{");  // the neighbours of A-Z and a-z
  EXPECT_EQ(ascii_lower(""), "");
}

TEST(Text, EqualsAsciiCiIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(equals_ascii_ci("Icon.PNG", "icon.png"));
  EXPECT_TRUE(equals_ascii_ci("", ""));
  EXPECT_FALSE(equals_ascii_ci("icon.png", "icon.pn"));
  EXPECT_FALSE(equals_ascii_ci("icon.png", "icon.pnf"));
  EXPECT_FALSE(equals_ascii_ci("\xC3\x89", "\xC3\xA9"));  // É and é differ beyond ASCII
  EXPECT_FALSE(equals_ascii_ci("[", "{"));
}

TEST(Text, TrimDropsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(" \t\xC2\xA0x y\n\xE3\x80\x80"), "x y");  // NBSP and ideographic space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("\xFF "), "\xFF");  // ill-formed bytes are never white space
}

TEST(Text, CleanLabelLeavesOutControlCharactersAndCutsBetweenCharacters) {
  using infra::text::clean_label;
  const struct {
    std::string text;
    std::size_t max_bytes;
    std::string label;
  } cases[] = {
      {std::string("a\0b\x01"
                   "c\x1F"
                   "d\x7F"
                   "e\tf\n",
                   12),
       64, "abcdef"},
      {"C1\xC2\x80"
       "and\xC2\x9F"
       "gone, \xC2\xA0kept",
       64, "C1andgone, \xC2\xA0kept"},
      {"abcdef", 4, "abcd"},
      {"ab\xD1\x8F", 3, "ab"},  // the two-byte letter does not fit whole
      {"ab\xD1\x8F", 4, "ab\xD1\x8F"},
      {"bad \xFF", 64, "bad \xEF\xBF\xBD"},
      {"", 8, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_label(c.text, c.max_bytes), c.label) << c.text;
}

}  // namespace
