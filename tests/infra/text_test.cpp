/*
 * Pins down helpers that lower, compare, trim, label and shorten text which may hold characters
 * beyond ASCII or ill-formed UTF-8. The tests share no state: input goes straight to a helper and
 * its result is checked, with a table of cases for the label and the excerpt. Those two bounds are
 * measured differently, the label's in bytes and the excerpt's in characters, and both cut only
 * between whole characters.
 */
#include "infra/text.hpp"

#include <gtest/gtest.h>

#include "infra/utf8.hpp"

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
  // "[" is 0x5B and "{" is 0x7B, the same 0x20 apart as a capital and its small letter, so a
  // comparison that merely ignored that bit would take them for equal.
  EXPECT_FALSE(equals_ascii_ci("[", "{"));
}

TEST(Text, TrimDropsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(" \t\xC2\xA0x y\n\xE3\x80\x80"), "x y");  // NBSP and ideographic space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("\xFF "), "\xFF");  // ill-formed bytes are never white space
}

TEST(Text, CleanLabelLeavesOutControlCharactersAndCutsBetweenCharacters) {
  using infra::text::clean_label;
  // The first text is built with its length, 12, because a constructor from a plain literal would
  // stop at the NUL after the a. Its tab and line end vanish too rather than turn into blanks, so
  // e and f end up side by side.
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

TEST(Text, ExcerptShowsABodysTextShortAndWithoutMarkup) {
  struct Case {
    const char* name;
    std::string body;
    std::string excerpt;
  };
  const Case cases[] = {
      {"short JSON as it came", R"({"error":"invalid_grant"})", R"({"error":"invalid_grant"})"},
      {"white space made one blank", "  line one\r\n\tline   two \n", "line one line two"},
      {"tags, comments, script and style left out",
       "<!DOCTYPE html><html><head><title>502 Bad Gateway</title><style>p{color:red}</style>"
       "<script>if (a < b) alert('x')</script></head><body><!-- a <b>comment</b> -->"
       "<h1>502</h1><p>Bad&nbsp;gateway &amp; more&#33;</p></body></html>",
       "502 Bad Gateway 502 Bad gateway & more!"},
      {"a lone angle bracket is text", "a < b and c<d", "a < b and c<d"},
      {"control characters are blanks", "bell\x07here\x1b[31mred", "bell here [31mred"},
      {"ill-formed bytes replaced", "bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(excerpt(c.body), c.excerpt);
  }

  // A long text is cut between two characters after the bound, a mark saying so.
  std::string long_text;
  for (int i = 0; i < 400; ++i) long_text += "é";
  const std::string cut = excerpt(long_text);
  EXPECT_TRUE(cut.ends_with("…")) << cut;
  // MAX_EXCERPT_CHARS characters are kept and the mark adds one; a text of exactly the bound,
  // checked next, gets no mark.
  EXPECT_EQ(infra::utf8::code_points(cut).size(), MAX_EXCERPT_CHARS + 1);
  EXPECT_EQ(excerpt(std::string(MAX_EXCERPT_CHARS, 'x')), std::string(MAX_EXCERPT_CHARS, 'x'));

  // A page of 180 KB is a few hundred characters of its text.
  std::string page = "<html><head><style>";
  // The style's 100,000 bytes come before any text to show, so an excerpt that looked only at the
  // first few KB would come out empty.
  page.append(100'000, 's');
  page += "</style></head><body><h1>Service down</h1>";
  while (page.size() < 180'000) page += "<div class=\"row\"><span>filler</span></div>\n";
  page += "</body></html>";
  const std::string shown = excerpt(page);
  EXPECT_TRUE(shown.starts_with("Service down filler filler")) << shown;
  EXPECT_LE(shown.size(), MAX_EXCERPT_CHARS * 2);
  EXPECT_EQ(shown.find('<'), std::string::npos);
}
