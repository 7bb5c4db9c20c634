/*
 * Checks how the instances folder is turned into a list of summaries and how the selected one is
 * found in it. Tests lay out instance folders, some broken or oddly named, then load the list and
 * compare it by position, which works because the list is sorted by creation time. Loading also
 * changes the disk: it restores a config from its backup and renames some folders, so the checks
 * cover paths as well as values.
 */
#include "services/game/profiles/catalogue.hpp"

#include <gtest/gtest.h>

#include "instance_fixture.hpp"
#include "services/game/profiles/selected_profile.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using fakes::read_file;
using fakes::write_file;
using profiles_test::config_json;

// Inherits the instances helper instead of holding it, so test bodies call add and root directly.
class InstanceCatalogue : public ::testing::Test, protected profiles_test::Instances {
 protected:
  // An error is recorded as a test failure and becomes an empty list, so callers need no check of
  // their own.
  std::vector<models::profile::InstanceProfileSummary> list() {
    auto all = profiles::load_all_instance_profiles();
    EXPECT_TRUE(all) << all.error();
    return all ? *all : std::vector<models::profile::InstanceProfileSummary>{};
  }
};

TEST_F(InstanceCatalogue, NoInstancesFolderGivesEmptyList) { EXPECT_TRUE(list().empty()); }

TEST_F(InstanceCatalogue, ListsRepairsSkipsAndSortsByCreation) {
  add("new", config_json("n", "New", 30));
  fs::create_directories(root() / "backup-only");
  write_file(root() / "backup-only" / "config.json.bak", config_json("b", "Backup", 10));
  add("broken", "{oops");
  fs::create_directories(root() / "no-config" / "mods");
  write_file(root() / "loose-file", "x");
  const fs::path old = add("old", config_json("o", "Old", 20));
  // Files in subfolders count too: two mods of 3 and 2 bytes and a pack of 1 byte give the total
  // of 6, which leaves out config.json.
  write_file(old / "mods" / "sub" / "a.jar", "123");
  write_file(old / "mods" / "sub" / "b.jar", "45");
  write_file(old / "resourcepacks" / "p.zip", "6");

  testing::internal::CaptureStderr();
  auto all = list();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, "b");
  EXPECT_EQ(all[1].id, "o");
  EXPECT_EQ(all[2].id, "n");
  EXPECT_TRUE(fs::exists(root() / "backup-only" / "config.json"));
  EXPECT_EQ(all[1].mods_count, 2u);
  EXPECT_EQ(all[1].resourcepacks_count, 1u);
  EXPECT_EQ(all[1].shaderpacks_count, 0u);
  EXPECT_EQ(all[1].total_size_bytes, 6u);
  EXPECT_EQ(all[1].directory, old.string());
  EXPECT_TRUE(err.starts_with("[Profiles] skip instance broken: ")) << err;
  // One line in all: the folder without a config and the loose file are skipped silently, and only
  // the unreadable config is reported.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(InstanceCatalogue, TheInstancesOwnIconOverridesStoredPathAndAWorldsDoesNot) {
  const fs::path dir = add("a", R"({"id": "a", "name": "A", "icon_path": "/stored.png",
      "game_version": "1", "loader": "vanilla", "created_at": 1})");
  EXPECT_EQ(list()[0].icon_path, "/stored.png");
  // Icons deeper down, in a world or any other folder, must not replace the stored path; the one
  // directly in the instance folder does.
  write_file(dir / "saves" / "World" / "icon.png", "png");
  write_file(dir / "deep" / "er" / "ICON.png", "png");
  EXPECT_EQ(list()[0].icon_path, "/stored.png");
  write_file(dir / "ICON.png", "png");
  EXPECT_EQ(list()[0].icon_path, (dir / "ICON.png").string());
}

// A folder whose name is 12 letters and digits is renamed to the display name. The last two stay
// as they are: one has 11 characters, the other an underscore. Creation times 1 to 6 keep the list
// in the order of the add calls.
TEST_F(InstanceCatalogue, LegacyIdFoldersTakeTheirDisplayName) {
  add("Ab3dE5fG7hJ9", config_json("Ab3dE5fG7hJ9", "My Build", 1));
  // Its display name is already the folder of another instance, so it becomes Other-1.
  add("Zz3dE5fG7hJ9", config_json("x", "Other", 2));
  add("Other", config_json("y", "Third", 3));  // listed: Other is in use
  add("Yy3dE5fG7hJ9", config_json("z", "Taken", 4));
  fs::create_directories(root() / "Taken");  // on disk but no instance
  add("Ab3dE5fG7hJ", config_json("s11", "Short", 5));
  add("Ab3dE5fG7h_9", config_json("u", "Underscore", 6));

  auto all = list();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].directory, (root() / "My Build").string());
  EXPECT_EQ(all[1].directory, (root() / "Other-1").string());
  EXPECT_EQ(all[2].directory, (root() / "Other").string());
  EXPECT_EQ(all[3].directory, (root() / "Yy3dE5fG7hJ9").string());
  EXPECT_EQ(all[4].directory, (root() / "Ab3dE5fG7hJ").string());
  EXPECT_EQ(all[5].directory, (root() / "Ab3dE5fG7h_9").string());
}

// Two instances share an id, and the one created first wins: Second, at 1, comes before First, at
// 5.
TEST_F(InstanceCatalogue, SelectedSummary) {
  add("one", config_json("dup", "First", 5));
  add("two", config_json("dup", "Second", 1));
  auto none = profiles::get_selected_profile();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  ASSERT_TRUE(profiles::set_selected_profile("dup"));
  auto selected = profiles::get_selected_profile();
  ASSERT_TRUE(selected && *selected);
  EXPECT_EQ((*selected)->name, "Second");

  // A selected id that no instance has is not an error: the call succeeds with an empty result, as
  // when nothing was selected.
  ASSERT_TRUE(profiles::set_selected_profile("missing"));
  auto missing = profiles::get_selected_profile();
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

}  // namespace
