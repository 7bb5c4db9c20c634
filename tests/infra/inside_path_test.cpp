/*
 * Checks the one spelling each relative path is brought to, or nullopt where it is refused.
 */
#include "infra/inside_path.hpp"

#include <gtest/gtest.h>

namespace {

TEST(InsidePath, ARelativePathHasOneSpelling) {
  // A backslash counts as a separator, so \x is absolute; .. is refused only as a whole part.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"config.json", "config.json"},
      {"./config.json", "config.json"},
      {".//a//./b", "a/b"},
      {"a\\b\\", "a/b/"},
      {"./", ""},
      {"a/../b", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\x", std::nullopt},
      {"", std::nullopt},
      {"a..b/c", "a..b/c"},
  };
  for (const auto& [given, spelled] : cases)
    EXPECT_EQ(infra::normalized_relative_path(given), spelled) << given;
}

}  // namespace
