/*
 * Checks how the game folders are located from the environment and settings.json, how an instance
 * id is turned into a folder, and how older data folders are merged into the game root. The
 * functions under test take no base path, so a test sets up an IsolatedHome first, writes plain
 * files into it and then compares returned paths or file contents. Settings written before a call
 * change its result: the game root follows game_directory when one is stored, and otherwise lies
 * in the launcher's data folder.
 */
#include "services/game/settings/game_root.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/paths.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace settings = services::game::settings;
using fakes::read_file;
using fakes::write_file;

// The id is pasted in without escaping, so it must hold no quote or backslash. The other keys
// matter too: a config with the id alone is not matched below.
std::string config_json(const std::string& id) {
  return R"({"id": ")" + id +
         R"(", "name": "N", "game_version": "1.20.1", "loader": "vanilla", "created_at": 1})";
}

// Blanks in dir are stored as given, which lets a test check that the reader trims them.
void set_game_directory(const fakes::IsolatedHome& home, const std::string& dir) {
  write_file(home.launcher_dir() / "settings.json", R"({"game_directory": ")" + dir + R"("})");
}

TEST(LauncherPaths, DataFolderGameRootAndItsFolders) {
  fakes::IsolatedHome home;
  EXPECT_EQ(*app::paths::launcher_data_dir(), home.launcher_dir());
  EXPECT_EQ(*settings::game_root_dir(), home.launcher_dir() / "game");
  EXPECT_EQ(*settings::versions_dir(), home.launcher_dir() / "game" / "versions");
  EXPECT_EQ(*settings::libraries_dir(), home.launcher_dir() / "game" / "libraries");
  EXPECT_EQ(*app::paths::build_preset_icon_path("p1"),
            home.launcher_dir() / "build_preset_icons" / "p1.png");
  // Asking for an icon path only computes it; the folder is not created as a side effect.
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "build_preset_icons"));

  const fs::path custom = home / "custom";
  // The stored text is "  <home>/custom  ", and the blanks on both sides must be gone before
  // "instances" is appended.
  set_game_directory(home, "  " + custom.string() + "  ");
  EXPECT_EQ(*settings::instances_root_dir(), custom / "instances");
}

TEST(LauncherPaths, NoDataFolderFailsWithItsMessage) {
  fakes::IsolatedHome home;
  // Both variables have to go, since the XDG rules fall back from XDG_DATA_HOME to .local/share
  // under HOME.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(app::paths::launcher_data_dir().error(), "Не удалось получить папку данных");
  EXPECT_EQ(settings::game_root_dir().error(), "Не удалось получить системную папку данных");
  EXPECT_FALSE(settings::instance_dir("a"));
}

TEST(InstanceDir, FindsFoldersByNameOrByTheirConfigId) {
  fakes::IsolatedHome home;
  const fs::path instances = home.launcher_dir() / "game" / "instances";
  // Before the instances folder exists, the named path is given.
  EXPECT_EQ(*settings::instance_dir("abc"), instances / "abc");

  // A folder whose own name equals the id is found without having a config.
  write_file(instances / "abc" / "readme.txt", "");
  write_file(instances / "My Pack" / "config.json", config_json("id-1"));
  // A primary file of blanks counts as unusable, so the id comes from the backup and "id-2" leads
  // to Restored.
  write_file(instances / "Restored" / "config.json", "  \n");
  write_file(instances / "Restored" / "config.json.bak", config_json("id-2"));
  write_file(instances / "Other" / "config.json", config_json("id-3"));
  write_file(instances / "Other" / "config.json.bak", config_json("id-4"));
  write_file(instances / "Broken" / "config.json", R"({"id": "id-5"})");

  struct Case {
    const char* id;
    fs::path expected;
  };
  // An id that matches nothing still yields instances / id and no error, so a caller cannot take
  // success as proof that the folder exists. The last case shows that ids are compared with their
  // letter case: "ID-1" does not find "id-1".
  const Case cases[] = {
      {"abc", instances / "abc"},
      {"id-1", instances / "My Pack"},
      {"id-2", instances / "Restored"},
      {"id-3", instances / "Other"},
      // The backup is not consulted when the primary file parsed.
      {"id-4", instances / "id-4"},
      // A config missing required keys is no config.
      {"id-5", instances / "id-5"},
      {"ID-1", instances / "ID-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto found = settings::instance_dir(c.id);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, c.expected);
  }
}

TEST(InstanceDir, RefusesIdsThatAreNotOnePlainName) {
  fakes::IsolatedHome home;
  fs::create_directories(home.launcher_dir() / "game" / "instances");
  // Joined to the instances folder, "" and "." would name that folder itself, ".." the game root,
  // and "/etc" would replace the whole path. The backslash is refused too, although Linux allows
  // it in a name.
  for (const char* id : {"", ".", "..", "a/b", "../x", "a\\b", "/etc"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(settings::instance_dir(id));
  }
  EXPECT_FALSE(app::paths::build_preset_icon_path("../p"));
}

TEST(GameDataLayout, MergesLegacyFoldersWithoutOverwriting) {
  fakes::IsolatedHome home;
  const fs::path legacy = home.launcher_dir() / "instances";
  const fs::path root = home.launcher_dir() / "game";
  // A is one instance (one id) in both places, B only in the legacy folder.
  write_file(legacy / "A" / "config.json", config_json("id-A"));
  write_file(legacy / "A" / "extra.txt", "only legacy");
  write_file(legacy / "B" / "config.json", "B");
  // It has the same id as the legacy copy but another name and created_at, so reading the file
  // afterwards shows which copy won.
  const std::string root_a = R"({"id": "id-A", "name": "Root", "game_version": "1.20.1",
                                  "loader": "vanilla", "created_at": 2})";
  write_file(root / "instances" / "A" / "config.json", root_a);
  write_file(home.launcher_dir() / "runtimes" / "java-17" / "bin", "java");

  ASSERT_TRUE(settings::ensure_game_data_layout());

  EXPECT_EQ(read_file(root / "instances" / "B" / "config.json"), "B");
  EXPECT_EQ(read_file(root / "instances" / "A" / "config.json"), root_a);
  EXPECT_EQ(read_file(root / "instances" / "A" / "extra.txt"), "only legacy");
  // The file that lost the conflict stays in the legacy folder instead of being deleted, which is
  // also why that folder is not empty.
  EXPECT_EQ(read_file(legacy / "A" / "config.json"), config_json("id-A"));
  EXPECT_TRUE(fs::is_directory(legacy)) << "not empty, so it stays";
  EXPECT_EQ(read_file(root / "runtimes" / "java-17" / "bin"), "java");
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "runtimes")) << "emptied, so it goes";

  // A second run has nothing to move.
  ASSERT_TRUE(settings::ensure_game_data_layout());
  EXPECT_EQ(read_file(root / "instances" / "A" / "config.json"), root_a);
}

TEST(GameDataLayout, ReportsAGameRootThatCannotBeCreated) {
  fakes::IsolatedHome home;
  // A regular file stands where a parent folder is needed, so creating "blocker/root" must fail.
  write_file(home / "blocker", "file");
  set_game_directory(home, (home / "blocker" / "root").string());
  auto r = settings::ensure_game_data_layout();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось создать папку игры: ")) << r.error();
}

}  // namespace
