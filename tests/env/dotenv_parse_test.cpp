/*
 * Runs the .env parser over a table of small texts and compares the entries it read and the line
 * where it stopped. The parser works on text alone, so no files or environment variables are
 * involved.
 */
#include "env/dotenv_parse.hpp"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(DotenvParse, Lines) {
  struct Case {
    const char* name;
    std::string text;
    // A list of pairs and not a map: a repeated key has to appear twice, in the order of the file.
    Entries entries;
    // Counted from 1, and empty when the whole text was read.
    std::optional<std::size_t> bad_line;
  };
  const Case cases[] = {
      {"plain", "A=1\nB=two words\n", {{"A", "1"}, {"B", "two words"}}, std::nullopt},
      {"blanks and comments", "\n  # note\nA=1\n\n\t#x=y\n", {{"A", "1"}}, std::nullopt},
      {"spaces around equals", "  KEY =  value  \n", {{"KEY", "value"}}, std::nullopt},
      {"empty value", "A=\nB=\"\"\n", {{"A", ""}, {"B", ""}}, std::nullopt},
      {"inline comment", "A=x # note\nB=x#y\n", {{"A", "x"}, {"B", "x#y"}}, std::nullopt},
      {"double quoted",
       "A=\"a # b\"  # c\nB=\"q\\\"\\n\\\\\"\n",
       {{"A", "a # b"}, {"B", "q\"\n\\"}},
       std::nullopt},
      {"single quoted is literal", "A='x \\n $Y'\n", {{"A", "x \\n $Y"}}, std::nullopt},
      {"url value",
       "PLATFORM_API_BASE_URL=http://127.0.0.1:8080/api?x=1\n",
       {{"PLATFORM_API_BASE_URL", "http://127.0.0.1:8080/api?x=1"}},
       std::nullopt},
      {"export prefix and dotted key",
       "export A=1\na.b_C=2\n",
       {{"A", "1"}, {"a.b_C", "2"}},
       std::nullopt},
      {"crlf", "A=1\r\nB=\"2\"\r\n", {{"A", "1"}, {"B", "2"}}, std::nullopt},
      {"last line without newline", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}, std::nullopt},
      {"repeated key kept in order", "A=1\nA=2\n", {{"A", "1"}, {"A", "2"}}, std::nullopt},
      {"third line malformed", "A=1\nB=2\nnot a line\nC=3\n", {{"A", "1"}, {"B", "2"}}, 3},
      {"no equals", "JUSTKEY\n", {}, 1},
      {"bad key", "A-B=1\n", {}, 1},
      {"no key", "=1\n", {}, 1},
      {"unclosed quote", "A=1\nB=\"open\nC=3\n", {{"A", "1"}}, 2},
      {"junk after quote", "A=\"x\" y\n", {}, 1},
      {"unknown escape", "A=\"\\q\"\n", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = env::dotenv_parse::parse(c.text);
    EXPECT_EQ(parsed.entries, c.entries);
    EXPECT_EQ(parsed.bad_line, c.bad_line);
  }
}

}  // namespace
