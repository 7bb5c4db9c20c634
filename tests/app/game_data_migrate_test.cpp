#include "app/game_data_migrate.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app::game_data_migrate;
using fakes::read_file;
using fakes::write_file;

// Every file and folder below `root` (relative path -> contents, "/" for folders).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    out[rel] = it->is_directory() ? "/" : read_file(it->path());
  }
  return out;
}

TEST(GameRootRule, TrimsTheSettingAndFallsBackToTheDefaultRoot) {
  fakes::IsolatedHome home;
  const fs::path default_root = home.launcher_dir() / "game";
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    fs::path expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, default_root},
      {"blank", std::string(" \t\n\u3000"), default_root},
      {"surrounding blanks", std::string("  /srv/mc  "), "/srv/mc"},
      {"relative stays relative", std::string("games/mc"), "games/mc"},
      {"tilde is not expanded", std::string("~/mc"), "~/mc"},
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
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(game_root_from_directory_setting(std::nullopt).error(),
            "Не удалось получить системную папку данных");
  EXPECT_TRUE(game_root_from_directory_setting(std::string("/x")));
}

TEST(SamePath, IgnoresTrailingSeparatorsAndInnerDots) {
  EXPECT_TRUE(same_path("/a/b/", "/a/b"));
  EXPECT_TRUE(same_path("/a/./b", "/a/b"));
  EXPECT_TRUE(same_path("/a//b", "/a/b"));
  EXPECT_FALSE(same_path("/a/b", "/a/c"));
  EXPECT_FALSE(same_path("a/b", "/a/b"));
}

TEST(MigrateBetweenRoots, MovesTheSevenFoldersAndTopLevelFilesButNotOtherFolders) {
  fakes::TempDir dir;
  const fs::path s = dir / "old", t = dir / "new";
  for (const char* name : {"libraries", "versions", "assets", "instances", "screenshots",
                           "runtimes", "forge_installers"})
    write_file(s / name / "f.txt", name);
  write_file(s / "1.20.1.jar", "jar");
  write_file(s / "launcher_profiles.json", "{}");
  write_file(s / "backups" / "b.zip", "zip");

  ASSERT_TRUE(migrate_between_game_roots(s, t));

  for (const char* name : {"libraries", "versions", "assets", "instances", "screenshots",
                           "runtimes", "forge_installers"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file(t / name / "f.txt"), name);
    EXPECT_TRUE(fs::is_directory(s / name)) << "emptied folders stay in the old root";
    EXPECT_FALSE(fs::exists(s / name / "f.txt"));
  }
  EXPECT_EQ(read_file(t / "1.20.1.jar"), "jar");
  EXPECT_FALSE(fs::exists(s / "1.20.1.jar"));
  EXPECT_EQ(read_file(s / "backups" / "b.zip"), "zip");
  EXPECT_FALSE(fs::exists(t / "backups"));
}

TEST(MigrateBetweenRoots, ExistingTargetsWinAndTheSourceCopyStays) {
  fakes::TempDir dir;
  const fs::path s = dir / "old", t = dir / "new";
  write_file(s / "versions" / "1.20.1" / "1.20.1.json", "source json");
  write_file(s / "versions" / "1.20.1" / "only-source.txt", "moved");
  write_file(t / "versions" / "1.20.1" / "1.20.1.json", "target json");
  write_file(s / "launcher_profiles.json", "source");
  write_file(t / "launcher_profiles.json", "target");
  // A file where the target has a folder of the same name, and the other way round.
  write_file(s / "assets" / "indexes", "file");
  write_file(t / "assets" / "indexes" / "x.json", "x");
  write_file(s / "libraries" / "org" / "a.jar", "a");
  write_file(t / "libraries" / "org", "file");

  ASSERT_TRUE(migrate_between_game_roots(s, t));

  EXPECT_EQ(read_file(t / "versions" / "1.20.1" / "1.20.1.json"), "target json");
  EXPECT_EQ(read_file(s / "versions" / "1.20.1" / "1.20.1.json"), "source json");
  EXPECT_EQ(read_file(t / "versions" / "1.20.1" / "only-source.txt"), "moved");
  EXPECT_EQ(read_file(t / "launcher_profiles.json"), "target");
  EXPECT_EQ(read_file(s / "launcher_profiles.json"), "source");
  EXPECT_EQ(read_file(s / "assets" / "indexes"), "file");
  EXPECT_EQ(read_file(s / "libraries" / "org" / "a.jar"), "a");
  EXPECT_EQ(read_file(t / "libraries" / "org"), "file");
}

TEST(MigrateBetweenRoots, SameFolderThroughALinkOrAMissingSourceDoesNothing) {
  fakes::TempDir dir;
  write_file(dir / "real" / "versions" / "v" / "v.json", "v");
  fs::create_directory_symlink(dir / "real", dir / "link");
  const auto before = snapshot(dir.path());
  EXPECT_TRUE(migrate_between_game_roots(dir / "real", dir / "link"));
  EXPECT_TRUE(migrate_between_game_roots(dir / "real/", dir / "real"));
  EXPECT_TRUE(migrate_between_game_roots(dir / "missing", dir / "new"));
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(MigrateBetweenRoots, RefusesANewRootInsideAMovedFolderAndChangesNothing) {
  for (const char* inside : {"versions/x", "versions", "instances/a/b", "libraries/new-root"}) {
    SCOPED_TRACE(inside);
    fakes::TempDir dir;
    const fs::path s = dir / "old";
    write_file(s / "versions" / "1.20.1" / "1.20.1.json", "{}");
    write_file(s / "versions" / "x" / "keep.txt", "k");
    write_file(s / "instances" / "a" / "config.json", "{}");
    write_file(s / "libraries" / "l.jar", "l");
    write_file(s / "1.20.1.jar", "jar");
    const auto before = snapshot(dir.path());

    auto r = migrate_between_game_roots(s, s / inside);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("находится внутри папки"), std::string::npos) << r.error();
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(MigrateBetweenRoots, AllowsANewRootInsideAFolderThatStays) {
  fakes::TempDir dir;
  const fs::path s = dir / "old", t = s / "backups" / "root";
  write_file(s / "versions" / "v" / "v.json", "v");
  write_file(s / "top.txt", "t");
  ASSERT_TRUE(migrate_between_game_roots(s, t));
  EXPECT_EQ(read_file(t / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(read_file(t / "top.txt"), "t");
}

TEST(MergeDirectory, EmptySourceCreatesNothingAndMergedSubfoldersAreRemoved) {
  fakes::TempDir dir;
  fs::create_directories(dir / "empty");
  ASSERT_TRUE(merge_directory(dir / "empty", dir / "target"));
  EXPECT_FALSE(fs::exists(dir / "target"));
  ASSERT_TRUE(merge_directory(dir / "missing", dir / "target"));
  EXPECT_FALSE(fs::exists(dir / "target"));

  write_file(dir / "src" / "a" / "one.txt", "1");
  write_file(dir / "dst" / "a" / "two.txt", "2");
  ASSERT_TRUE(merge_directory(dir / "src", dir / "dst"));
  EXPECT_EQ(read_file(dir / "dst" / "a" / "one.txt"), "1");
  EXPECT_EQ(read_file(dir / "dst" / "a" / "two.txt"), "2");
  EXPECT_FALSE(fs::exists(dir / "src" / "a")) << "a merged, emptied folder goes";
  EXPECT_TRUE(fs::is_directory(dir / "src"));
}

TEST(MergeDirectory, MergeAndMoveRefuseATargetInsideTheSource) {
  fakes::TempDir dir;
  write_file(dir / "src" / "a.txt", "a");
  const auto before = snapshot(dir.path());
  EXPECT_FALSE(merge_directory(dir / "src", dir / "src" / "sub"));
  EXPECT_FALSE(merge_directory(dir / "src", dir / "src"));
  EXPECT_FALSE(move_path(dir / "src", dir / "src" / "deeper" / "src"));
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(DirHasEntries, CountsAnyItem) {
  fakes::TempDir dir;
  EXPECT_FALSE(dir_has_entries(dir / "missing"));
  fs::create_directories(dir / "d");
  EXPECT_FALSE(dir_has_entries(dir / "d"));
  fs::create_symlink(dir / "nowhere", dir / "d" / "dangling");
  EXPECT_TRUE(dir_has_entries(dir / "d"));
  write_file(dir / "file", "x");
  EXPECT_FALSE(dir_has_entries(dir / "file"));
}

// A folder on another file system, so that a rename across it fails and the copy runs.
class OtherVolume {
 public:
  OtherVolume() {
    std::string tmpl = "/dev/shm/quarnel-test-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~OtherVolume() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

dev_t device_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_dev;
}

TEST(MovePath, AcrossVolumesCopiesAndLeavesTheSource) {
  fakes::TempDir dir;
  OtherVolume other;
  if (other.path().empty() || device_of(other.path()) == device_of(dir.path()))
    GTEST_SKIP() << "no second file system here";
  write_file(dir / "old" / "versions" / "v" / "v.json", "v");
  write_file(dir / "old" / "top.jar", "jar");

  ASSERT_TRUE(migrate_between_game_roots(dir / "old", other.path() / "new"));
  EXPECT_EQ(read_file(other.path() / "new" / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(read_file(other.path() / "new" / "top.jar"), "jar");
  EXPECT_EQ(read_file(dir / "old" / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(read_file(dir / "old" / "top.jar"), "jar");
}

TEST(MovePath, CreatesTheParentAndReportsAFailedCopy) {
  fakes::TempDir dir;
  write_file(dir / "a.txt", "a");
  ASSERT_TRUE(move_path(dir / "a.txt", dir / "deep" / "er" / "a.txt"));
  EXPECT_EQ(read_file(dir / "deep" / "er" / "a.txt"), "a");
  write_file(dir / "blocker", "file");
  auto r = move_path(dir / "deep" / "er" / "a.txt", dir / "blocker" / "a.txt");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось создать папку " + (dir / "blocker").string()))
      << r.error();
}

}  // namespace
