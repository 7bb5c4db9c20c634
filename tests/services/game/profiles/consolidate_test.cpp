/*
 * Checks how game content from nested folders such as .minecraft, minecraft and the version
 * folders is copied up into the instance folder itself. Each test builds a small tree, runs the
 * consolidation with a version string and looks at what arrived at the top. Files already there
 * are kept, sources are left in place, and neither links nor odd version strings may lead the copy
 * outside its bounds.
 */
#include "services/game/profiles/consolidate.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using fakes::read_file;
using fakes::write_file;

TEST(GameContentConsolidation, CopiesUpWithoutOverwritingAndVersionFoldersWin) {
  fakes::TempDir d;
  write_file(d / ".minecraft/mods/a.jar", "nested");
  write_file(d / "mods/a.jar", "existing");
  write_file(d / ".minecraft/saves/World/region/r.0.0.mca", "region");
  write_file(d / ".minecraft/options.txt", "from-dot");
  // Both nested folders offer options.txt and the top has none, so the result shows which source
  // takes precedence.
  write_file(d / "1.20.1/options.txt", "from-version");
  write_file(d / "versions/1.20.1/mods/v.jar", "v");
  fs::create_directories(d / "minecraft/servers.dat");  // a folder is not a game file

  // The spaces around the version are trimmed; otherwise neither version folder would be found.
  ASSERT_TRUE(profiles::consolidate_profile_game_content(d.path(), " 1.20.1 "));
  EXPECT_EQ(read_file(d / "mods/a.jar"), "existing");
  EXPECT_EQ(read_file(d / "saves/World/region/r.0.0.mca"), "region");
  EXPECT_EQ(read_file(d / "options.txt"), "from-version");
  EXPECT_EQ(read_file(d / "mods/v.jar"), "v");
  EXPECT_FALSE(fs::exists(d / "servers.dat"));
  EXPECT_TRUE(fs::exists(d / ".minecraft/mods/a.jar"));  // nothing is deleted
  // None of the sources contains these folders, yet they must exist afterwards.
  for (const char* g :
       {"resourcepacks", "shaderpacks", "config", "datapacks", "server-resource-packs"})
    EXPECT_TRUE(fs::is_directory(d / g)) << g;
  ASSERT_TRUE(profiles::consolidate_profile_game_content(d.path(), "1.20.1"));  // idempotent
}

TEST(GameContentConsolidation, BlankVersionIgnoresVersionFolders) {
  fakes::TempDir d;
  write_file(d / "versions/1.20.1/mods/v.jar", "v");
  write_file(d / "minecraft/mods/m.jar", "m");
  ASSERT_TRUE(profiles::consolidate_profile_game_content(d.path(), "  "));
  EXPECT_FALSE(fs::exists(d / "mods/v.jar"));
  EXPECT_TRUE(fs::exists(d / "mods/m.jar"));
}

TEST(GameContentConsolidation, VersionThatIsNoPlainFolderNameReachesNothingOutside) {
  fakes::TempDir t;
  const fs::path instance = t / "instances/A";
  write_file(t / "outside/mods/stolen.jar", "x");
  write_file(instance / ".minecraft/mods/own.jar", "own");
  // From instances/A the first string climbs to the outside folder. The absolute one matters
  // because joining a path with an absolute path discards the left side. In each case the version
  // is ignored while .minecraft is still copied.
  for (const std::string& version :
       std::vector<std::string>{"../../outside", (t / "outside").string(), "..", "a/b"}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(profiles::consolidate_profile_game_content(instance, version));
    EXPECT_FALSE(fs::exists(instance / "mods/stolen.jar"));
    EXPECT_TRUE(fs::exists(instance / "mods/own.jar"));
  }
}

TEST(GameContentConsolidation, FolderOverFileStopsWithCreateMessage) {
  fakes::TempDir d;
  write_file(d / ".minecraft/config/sub/x.cfg", "x");
  // A file stands where the copy needs a folder. It is not replaced; the call fails and names that
  // path.
  write_file(d / "config/sub", "a file");
  auto r = profiles::consolidate_profile_game_content(d.path(), "");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось создать папку " + (d / "config/sub").string()))
      << r.error();
}

TEST(GameContentConsolidation, LinkBackIntoTheInstanceIsNotFollowed) {
  fakes::TempDir d;
  write_file(d / ".minecraft/mods/a.jar", "a");
  // Followed, this link would lead the walk back to the instance root and so into .minecraft/mods
  // again, without end.
  fs::create_directory_symlink(d.path(), d / ".minecraft/mods/loop");
  // The second link makes a loop one level higher, where a whole content folder is the link.
  fs::create_directory_symlink(d / ".minecraft", d / ".minecraft/saves");
  ASSERT_TRUE(profiles::consolidate_profile_game_content(d.path(), ""));
  EXPECT_TRUE(fs::exists(d / "mods/a.jar"));
  EXPECT_FALSE(fs::exists(d / "mods/loop"));
}

}  // namespace
