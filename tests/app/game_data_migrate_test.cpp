/*
 * Checks the path rules for the game root: how a stored setting becomes a root, how a newly typed
 * one is made absolute before saving, when two paths count as the same or nested, and whether a
 * folder holds anything. Tests that depend on the environment build an IsolatedHome first and take
 * their expected paths from it; the link and folder tests work on real trees in a TempDir.
 */
#include "app/game_data_migrate.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app::game_data_migrate;
using fakes::write_file;

TEST(GameRootRule, TrimsTheSettingAndFallsBackToTheDefaultRoot) {
  fakes::IsolatedHome home;
  const fs::path default_root = home.launcher_dir() / "game";
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    fs::path expected;
  };
  // U+3000 is the ideographic space, so "blank" covers Unicode white space and not just ASCII.
  // Relative and tilde roots come back unexpanded here, unlike in absolute_game_directory.
  const Case cases[] = {
      {"absent", std::nullopt, default_root},
      {"blank", std::string(" \t\n\u3000"), default_root},
      {"surrounding blanks", std::string("  /srv/mc  "), "/srv/mc"},
      {"a relative root stored before reads as before", std::string("games/mc"), "games/mc"},
      {"so does a tilde stored before", std::string("~/mc"), "~/mc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = game_root_from_directory_setting(c.setting);
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(*root, c.expected);
  }
}

TEST(GameRootRule, FailsWithoutADataFolder) {
  fakes::IsolatedHome home;
  // Both variables go, because either one could still lead to a data folder.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(game_root_from_directory_setting(std::nullopt).error(),
            "Не удалось получить системную папку данных");
  // A setting with text in it never needs the default root, so it succeeds even now.
  EXPECT_TRUE(game_root_from_directory_setting(std::string("/x")));
}

// A root typed as "~/…" or relative is saved in the home, not under wherever the program started;
// an absolute one (or none) is kept exactly as given.
TEST(AbsoluteGameDirectory, TakesTildeAndRelativePathsInTheHome) {
  fakes::IsolatedHome home;
  const std::string user_home = (home / "home").string();
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> saved;
  };
  // A blank or absolute value keeps even its outer spaces, while a rewritten one is trimmed and
  // normalised: "./games/../mc/" loses "games/.." and the last slash and ends as home + "/mc".
  // "~user" is not looked up as another user's home; it is an ordinary relative name.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {std::string("  "), std::string("  ")},
      {std::string(" /srv/mc/ "), std::string(" /srv/mc/ ")},
      {std::string("~"), user_home},
      {std::string("~/"), user_home},
      {std::string(" ~/MinecraftData "), user_home + "/MinecraftData"},
      {std::string("games"), user_home + "/games"},
      {std::string("./games/../mc/"), user_home + "/mc"},
      {std::string("~user/mc"), user_home + "/~user/mc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.value_or("(none)"));
    auto saved = absolute_game_directory(c.given);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, c.saved);
  }
  // Without HOME a relative root has no base and is refused with a request for a full path; an
  // absolute one still passes.
  unsetenv("HOME");
  auto refused = absolute_game_directory(std::string("games"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("Укажите полный путь"), std::string::npos) << refused.error();
  EXPECT_EQ(absolute_game_directory(std::string("/abs")).value(), "/abs");
}

TEST(SamePath, IgnoresTrailingSeparatorsAndInnerDots) {
  EXPECT_TRUE(same_path("/a/b/", "/a/b"));
  EXPECT_TRUE(same_path("/a/./b", "/a/b"));
  EXPECT_TRUE(same_path("/a//b", "/a/b"));
  EXPECT_FALSE(same_path("/a/b", "/a/c"));
  EXPECT_FALSE(same_path("a/b", "/a/b"));
}

TEST(SameRoot, ResolvesLinksWhereTheFoldersExist) {
  fakes::TempDir dir;
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  EXPECT_TRUE(same_root(dir / "real", dir / "link"));
  // Neither path exists, so there is no link to resolve, yet the trailing separator must still not
  // matter.
  EXPECT_TRUE(same_root(dir / "missing/", dir / "missing"));
  EXPECT_FALSE(same_root(dir / "real", dir / "missing"));
  EXPECT_TRUE(is_within(dir / "link" / "x", dir / "real"));
  EXPECT_TRUE(is_within(dir / "real", dir / "real"));
  // "realm" begins with the text "real", so a plain string prefix test would wrongly call it
  // inside.
  EXPECT_FALSE(is_within(dir / "realm", dir / "real"));
}

TEST(DirHasEntries, CountsAnyItem) {
  fakes::TempDir dir;
  EXPECT_FALSE(dir_has_entries(dir / "missing"));
  fs::create_directories(dir / "d");
  EXPECT_FALSE(dir_has_entries(dir / "d"));
  // The link's target does not exist: the entry itself counts, not what it leads to.
  fs::create_symlink(dir / "nowhere", dir / "d" / "dangling");
  EXPECT_TRUE(dir_has_entries(dir / "d"));
  write_file(dir / "file", "x");
  EXPECT_FALSE(dir_has_entries(dir / "file"));
}

}  // namespace
