/*
 * Pins down how conditional launch arguments are read from JSON and written back. An element of
 * the game or jvm list is either a plain string or an object with rules and a value, and the tests
 * compare the parsed lists, the exact error text and the exact compact output. The value stays
 * JSON, so a number or null is accepted where a string is usual.
 */
#include "services/game/version_types/arguments.hpp"

#include <gtest/gtest.h>

namespace {

using namespace services::game::version_types;

TEST(ArgumentValueRead, ObjectFormRules) {
  // Empty rules, a text value and a key the record does not list.
  auto args = ::json::read<VersionArguments>(
      R"({"game": [{"rules": [], "value": "--fullscreen", "comment": {"x": 1}},
                   {"rules": [{"os": null, "features": null}], "value": 5},
                   {"rules": [{"action": "disallow", "os": {"name": "windows", "version": "10"}}],
                    "value": null}]})");
  ASSERT_TRUE(args) << args.error();
  EXPECT_TRUE(args->jvm.empty());
  ASSERT_EQ(args->game.size(), 3u);
  EXPECT_EQ(args->game[0], ArgumentValue::with_rules({{}, "--fullscreen"}));
  // An argument rule may leave out its action; the value is held exactly as read.
  EXPECT_EQ(args->game[1], ArgumentValue::with_rules({{ArgRule{}}, 5}));
  // The "version": "10" condition was skipped on reading, so only the name is left to compare.
  EXPECT_EQ(args->game[2].as_with_rules()->rules[0].os, (OsRule{"windows", std::nullopt}));
  EXPECT_TRUE(args->game[2].as_with_rules()->value.is_null());

  auto repeated =
      ::json::read<VersionArguments>(R"({"jvm": [{"rules": [], "rules": [], "value": "v"}]})");
  ASSERT_FALSE(repeated);
  // Column 49 is the closing brace of the element. The repeated key spoils the object form, but
  // the error is raised only after the whole element has been consumed.
  EXPECT_EQ(repeated.error(),
            "data did not match any variant of untagged enum ArgumentValue at line 1 column 49");
  // Syntax errors inside an element keep the parser's own message.
  auto syntax = ::json::read<VersionArguments>(R"({"jvm": [{"rules": [], "value": tru}]})");
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error(), "expected ident at line 1 column 36");
}

TEST(ArgumentValueWrite, CompactFormWithEveryKeyAndSortedHeldObjects) {
  auto args = ::json::read<VersionArguments>(
      R"({"game": ["--demo",
                   {"rules": [{"action": "allow", "features": {"b": true, "a": false, "b": false}}],
                    "value": {"z": 1, "y": [2, 2.5, "t"]}}],
          "jvm": [{"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": ["-Xss1M"]}]})");
  ASSERT_TRUE(args) << args.error();
  const std::string written = ::json::write_compact(*args);
  // The input lists game first, yet jvm is written first. Absent os, name and features come out as
  // null, the keys of held objects are sorted, and the second "b" wins, so b is false.
  EXPECT_EQ(
      written,
      R"({"jvm":[{"rules":[{"action":"allow","os":{"name":null,"arch":"x86"},"features":null}],)"
      R"("value":["-Xss1M"]}],"game":["--demo",{"rules":[{"action":"allow","os":null,)"
      R"("features":{"a":false,"b":false}}],"value":{"y":[2,2.5,"t"],"z":1}}]})");
  auto again = ::json::read<VersionArguments>(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *args);
}

}  // namespace
