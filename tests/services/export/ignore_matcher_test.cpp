// The export's ignore patterns against relative paths: one table of patterns, paths and the
// decision, then the patterns that must be refused.
#include "services/export/ignore_matcher.hpp"

#include <gtest/gtest.h>

namespace {

using services::build_export::IgnoreMatcher;
using services::build_export::PathKind;
// The kind is part of the question, since a pattern ending in a slash is for folders: `logs/`
// excludes `logs` asked as a folder but keeps it asked as a file.
constexpr PathKind as_file = PathKind::file;
constexpr PathKind as_folder = PathKind::folder;

// Rows fill these fields by position, so a changed field order needs the rows changed with it.
struct IgnoreCase {
  const char* name;
  // Order counts, as the last match wins: `*.log` then `!keep.log` keeps keep.log, while the
  // reverse order excludes it.
  std::vector<std::string> patterns;
  std::string path;
  // Describes the path itself; its parents count as folders, which is how `logs/` excludes
  // logs/latest.log asked as a file.
  PathKind kind;
  // False stands both for a path that matches nothing and for one a `!` pattern takes back in.
  bool excluded;
};

// Some rows go beyond git's own rules: braces list alternatives, and a path inside an excluded
// folder can be re-included. With `logs/` then `!logs/latest.log` git would still ignore the file;
// here it is kept.
TEST(IgnoreMatcher, DecidesEachPathAsGitignoreDoes) {
  const std::vector<IgnoreCase> cases = {
      {"bare name at any depth", {"config.json"}, "config/somemod/config.json", as_file, true},
      {"bare name at the top", {"config.json"}, "config.json", as_file, true},
      {"bare name is the whole name", {"config.json"}, "config.json5", as_file, false},
      {"folder pattern excludes what is inside", {"logs/"}, "logs/latest.log", as_file, true},
      {"folder pattern at depth", {"logs/"}, "a/logs/x.txt", as_file, true},
      {"folder pattern skips a file of that name", {"logs/"}, "logs", as_file, false},
      {"folder pattern matches the folder", {"logs/"}, "logs", as_folder, true},
      {"star stays within a name", {"*.log"}, "logs/latest.log", as_file, true},
      {"star does not cross a slash", {"mods/*.disabled"}, "mods/sub/x.disabled", as_file, false},
      {"slash inside anchors at the root",
       {"mods/*.disabled"},
       "mods/x.jar.disabled",
       as_file,
       true},
      {"anchored pattern not at depth", {"mods/*.disabled"}, "a/mods/x.disabled", as_file, false},
      {"leading slash anchors", {"/options.txt"}, "sub/options.txt", as_file, false},
      {"leading slash at the root", {"/options.txt"}, "options.txt", as_file, true},
      {"question mark is one character", {"a?.txt"}, "ab.txt", as_file, true},
      {"question mark is not a slash", {"a?b"}, "a/b", as_file, false},
      {"double star spans folders", {"config/**/x.cfg"}, "config/a/b/x.cfg", as_file, true},
      {"double star spans no folder too", {"config/**/x.cfg"}, "config/x.cfg", as_file, true},
      {"leading double star", {"**/cache"}, "a/b/cache", as_folder, true},
      {"trailing double star: inside", {"saves/**"}, "saves/w/level.dat", as_file, true},
      {"trailing double star: not the folder", {"saves/**"}, "saves", as_folder, false},
      {"double star inside a name is a star", {"a**b"}, "a/xb", as_file, false},
      {"class", {"[ab].txt"}, "b.txt", as_file, true},
      {"class misses", {"[ab].txt"}, "c.txt", as_file, false},
      {"range", {"file[0-9]"}, "file7", as_file, true},
      {"negated class", {"file[!0-9]"}, "file7", as_file, false},
      {"unclosed bracket is literal", {"["}, "[", as_file, true},
      {"unclosed bracket does not match others", {"["}, "a", as_file, false},
      {"braces", {"*.{log,txt}"}, "notes.txt", as_file, true},
      {"braces miss", {"*.{log,txt}"}, "notes.cfg", as_file, false},
      {"braces with paths", {"{mods,config}/x"}, "config/x", as_file, true},
      {"escaped star is literal", {"a\\*"}, "ab", as_file, false},
      {"escaped star matches a star", {"a\\*"}, "a*", as_file, true},
      {"case-sensitive", {"*.LOG"}, "x.log", as_file, false},
      {"comment matches nothing", {"#x"}, "#x", as_file, false},
      {"escaped hash is literal", {"\\#x"}, "#x", as_file, true},
      {"escaped bang is literal", {"\\!x"}, "!x", as_file, true},
      {"blank patterns are skipped", {"   ", ""}, "a", as_file, false},
      {"patterns are trimmed", {"  *.log  "}, "a.log", as_file, true},
      {"last match wins: re-include", {"*.log", "!keep.log"}, "keep.log", as_file, false},
      {"last match wins: exclude again", {"!keep.log", "*.log"}, "keep.log", as_file, true},
      {"re-include of a folder-only pattern ignores files",
       {"*.log", "!keep.log/"},
       "keep.log",
       as_file,
       true},
      {"parent decides when the path matches nothing",
       {"config/"},
       "config/a/b.txt",
       as_file,
       true},
      {"nearest matching parent decides",
       {"config/", "!config/a/"},
       "config/a/b.txt",
       as_file,
       false},
      {"the path itself beats its parent",
       {"logs/", "!logs/latest.log"},
       "logs/latest.log",
       as_file,
       false},
      {"nothing matches: kept", {"*.log"}, "mods/a.jar", as_file, false},
      {"non-ASCII names", {"моды/*.jar"}, "моды/a.jar", as_file, true},
      {"question mark takes one non-ASCII character", {"?.txt"}, "ф.txt", as_file, true},
  };
  for (const IgnoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto matcher = IgnoreMatcher::build(c.patterns);
    // A failed build ends the whole test, because the next line needs a matcher; a wrong decision
    // there is only recorded and the remaining rows still run.
    ASSERT_TRUE(matcher) << matcher.error();
    EXPECT_EQ(matcher->excluded(c.path, c.kind), c.excluded) << c.path;
  }
}

TEST(IgnoreMatcher, RefusesInvalidPatternsNamingThem) {
  // Each pair is the pattern as given and the full message. The message quotes the pattern after
  // trimming, so ` [z-a] ` is reported as '[z-a]'. An unclosed brace is an error, unlike the
  // unclosed bracket that the table above takes literally.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"*.{log,txt", "error parsing glob '*.{log,txt': unclosed alternate group; missing '}'"},
      {"{a,{b,c}}", "error parsing glob '{a,{b,c}}': nested alternate groups are not allowed"},
      {"x\\", "error parsing glob 'x\\': dangling '\\'"},
      {" [z-a] ", "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
  };
  for (const auto& [pattern, message] : cases) {
    SCOPED_TRACE(pattern);
    // The bad pattern follows a good one: a single invalid entry must refuse the whole list, not
    // be dropped while `*.log` stays in force.
    auto matcher = IgnoreMatcher::build({"*.log", pattern});
    ASSERT_FALSE(matcher);
    EXPECT_EQ(matcher.error(), message);
  }
}

}  // namespace
