/*
 * Checks a parse that keeps only the members on given key paths. The first test compares the kept
 * document's dump with the expected text, and the second compares its errors with those of
 * parse_value on the same text. Together they hold the partial read to the result and the
 * strictness of the whole read.
 */
#include "json/kept_members.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "json/record.hpp"

namespace {

// Paths start at the top of the document, so {"name"} does not match the "name" inside an entry of
// "mods".
const std::vector<::json::KeyPath> kPaths = {{"name"}, {"loader", "type"}, {"loader", "version"}};

// The kept document is what the whole read gives once every member on no path is taken out.
TEST(KeptMembers, KeepsTheMembersOnThePathsAsTheWholeReadWould) {
  struct Case {
    const char* name;
    const char* text;
    const char* kept;
  };
  // The expected texts have sorted keys, which puts "loader" before "name" whatever the input
  // order.
  const Case cases[] = {
      {"others dropped at every depth",
       R"({"name": "A", "mods": [{"name": "x"}], "loader": {"type": "forge", "extra": 1}})",
       R"({"loader":{"type":"forge"},"name":"A"})"},
      {"the last of a repeated key", R"({"name": "first", "name": "second"})",
       R"({"name":"second"})"},
      {"a list or an object where a path ends keeps its kind only",
       R"({"name": ["a", "b"], "loader": {"type": {"deep": 1}, "version": 47}})",
       R"({"loader":{"type":{},"version":47},"name":[]})"},
      {"a path that meets no object keeps the value there", R"({"loader": "forge", "name": null})",
       R"({"loader":"forge","name":null})"},
      {"a list on the way is kept empty", R"({"loader": [{"type": "x"}]})", R"({"loader":[]})"},
      {"a document that is no object", R"([1, 2])", R"([])"},
      {"a scalar document", R"("text")", R"("text")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto kept = ::json::parse_kept_members(c.text, kPaths);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->dump(), c.kept);
  }
}

// What is dropped is checked all the same: a file broken anywhere is broken, as when read whole.
TEST(KeptMembers, ADocumentBrokenWhereNothingIsKeptFailsAsTheWholeReadDoes) {
  // These break in four ways: a comma before a closing bracket, a bad escape, text after the end,
  // and an unclosed list. In a raw string \xff stays as four characters, so the second holds an
  // escape that JSON lacks, not a 0xFF byte.
  for (const char* text : {R"({"name": "A", "mods": [1, 2,]})", R"({"name": "A", "x": "\xff"})",
                           R"({"name": "A"} trailing)", R"({"name": "A", "mods": [)"}) {
    SCOPED_TRACE(text);
    const auto kept = ::json::parse_kept_members(text, kPaths);
    const auto whole = ::json::parse_value(text);
    ASSERT_FALSE(kept);
    ASSERT_FALSE(whole);
    // Equal error texts mean equal positions too, since the position is part of the message.
    EXPECT_EQ(kept.error(), whole.error());
  }
}

}  // namespace
