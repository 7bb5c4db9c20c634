/*
 * Follows one profile from creation to deletion through the command table, calling the commands by
 * name with JSON arguments as the page does. The id from the first answer feeds the later calls,
 * so the steps depend on their order.
 */
#include "commands/profiles_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/command_table_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace {

class ProfilesCommands : public fakes::CommandTableFixture {
 protected:
  ProfilesCommands() : CommandTableFixture(commands::register_profiles_commands) {}

  fakes::IsolatedHome home;
};

TEST_F(ProfilesCommands, CreateListSelectAndPatch) {
  // `initialSettings` arrives as the array [3072, "-Xss2m"]: a braced pair becomes an object entry
  // only when its first element is a string, as in the rows around it.
  auto made = call("create_profile", {{"name", "Pack"},
                                      {"gameVersion", "1.20.1"},
                                      {"loader", "fabric"},
                                      {"loaderVersion", "0.15"},
                                      {"iconSourcePath", nullptr},
                                      {"initialSettings", {3072, "-Xss2m"}}});
  ASSERT_TRUE(made) << made.error();
  const std::string id = (*made)["id"];
  EXPECT_EQ((*made)["directory"], (home.launcher_dir() / "game/instances/Pack").string());
  // Checked on the text, since a lookup by key could not show that `id` is written first.
  EXPECT_TRUE(made->dump().starts_with(R"({"id":")"));

  auto listed = call("get_profiles");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  ASSERT_TRUE(call("set_selected_profile", {{"id", id}}));
  EXPECT_EQ((*call("get_selected_profile"))["name"], "Pack");
  ASSERT_TRUE(call("update_profile_settings", {{"id", id}, {"patch", {{"ram_mb", 8192}}}}));
  EXPECT_EQ(*call("get_profile_play_time_seconds", {{"profileId", id}}), 0);
  ASSERT_TRUE(call("rename_profile", {{"id", id}, {"name", "Renamed"}}));
  auto changed = call("change_profile_version",
                      {{"id", id}, {"gameVersion", "1.21"}, {"loaderVersion", "0.16"}});
  ASSERT_TRUE(changed) << changed.error();
  // The folder follows the rename, from instances/Pack to instances/Renamed.
  EXPECT_EQ((*changed)["directory"], (home.launcher_dir() / "game/instances/Renamed").string());
  ASSERT_TRUE(call("delete_profile", {{"id", id}}));
  // The deleted profile was the selected one, so the selection goes with it.
  EXPECT_TRUE(call("get_selected_profile")->is_null());

  auto missing = call("rename_profile", {{"id", id}});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("`name`"), std::string::npos);
}

}  // namespace
