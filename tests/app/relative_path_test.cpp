/*
 * Checks that joining a relative path to a base folder gives a path below that folder or an error
 * quoting the refused text.
 */
#include "app/relative_path.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AppJoinInside, KeepsDownloadedPathsInsideTheirFolder) {
  const std::filesystem::path base = "/games/libraries";
  // A ".." part is refused wherever it stands, even in "a/..", and a backslash separates parts
  // too; "b..c" and "..d.jar" are ordinary names.
  struct Case {
    const char* relative;
    const char* joined;  // null: refused
  } cases[] = {
      {"org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar",
       "/games/libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar"},
      {"a/./b..c/..d.jar", "/games/libraries/a/./b..c/..d.jar"},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"\\server\\share", nullptr},
      {"..", nullptr},
      {"../x.jar", nullptr},
      {"a/../../x.jar", nullptr},
      {"a\\..\\..\\x.jar", nullptr},
      {"a/..", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    auto joined = app::paths::join_inside(base, c.relative);
    if (c.joined) {
      ASSERT_TRUE(joined) << joined.error();
      EXPECT_EQ(joined->string(), c.joined);
    } else {
      ASSERT_FALSE(joined);
      EXPECT_EQ(joined.error(), std::string("Недопустимый путь: \"") + c.relative + "\"");
    }
  }
  // The explicit length 3 keeps the NUL inside the view; a plain literal would end at "a" and be
  // accepted.
  EXPECT_FALSE(app::paths::join_inside(base, std::string_view("a\0b", 3)));
}

}  // namespace
