/*
 * Exercises the launcher import commands with JSON arguments, against launcher folders that each
 * test writes into an isolated home. The home decides the answers: a launcher counts as present
 * only when its own files are there, and a listing without a path falls back to the default folder
 * found that way. Listing comes before importing, because the path, name, loader and version that
 * the import takes are those a listed item carries.
 */
#include "commands/importers_commands.hpp"

#include <gtest/gtest.h>

#include "fakes/command_table_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace {

class ImportersCommands : public fakes::CommandTableFixture {
 protected:
  ImportersCommands() : CommandTableFixture(commands::register_importers_commands) {}

  fakes::IsolatedHome home;
};

// A launcher that is not found is a successful answer holding null, while a kind that is not known
// or an argument that is missing is an error.
TEST_F(ImportersCommands, KindsAreCheckedAndAHomeWithoutLaunchersHasNoDefaultFolder) {
  EXPECT_EQ(table.find("import_selected_external_instance")->kind, commands::Kind::async);
  EXPECT_EQ(table.find("list_importable_instances")->kind, commands::Kind::sync);
  // An empty folder where a launcher would be is not that launcher.
  std::filesystem::create_directories(home.data_home() / "PrismLauncher");
  // Every capital of a launcher's name is split off in these tags, so MultiMC is `multi_m_c`; the
  // plain spelling is refused below. `unknown` is itself an accepted kind and also answers null.
  for (const char* kind : {"auto", "multi_m_c", "prism_launcher", "a_t_launcher", "g_d_launcher",
                           "curse_forge", "unknown"}) {
    auto answer = call("default_external_launcher_path", {{"launcherType", kind}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->is_null()) << kind;
  }
  auto bad = call("default_external_launcher_path", {{"launcherType", "MultiMC"}});
  ASSERT_FALSE(bad);
  // Only the start of the message is compared, so what follows the refused variant is free to
  // change.
  EXPECT_TRUE(bad.error().starts_with(
      "invalid args `launcherType` for command `default_external_launcher_path`: unknown variant "
      "`MultiMC`"))
      << bad.error();
  auto missing = call("import_selected_external_instance", {{"launcherType", "auto"}});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("`instancePath`"), std::string::npos) << missing.error();
}

// The onboarding's scan asks each kind without a folder: a launcher in its usual folder is
// found, in the XDG data folder or in its flatpak's, and its folder is offered as the default.
TEST_F(ImportersCommands, LaunchersInTheirUsualFoldersAreFoundWithoutAPath) {
  const auto prism = home.data_home() / "PrismLauncher";
  // This file is what the bare folder of the previous test lacked. Its InstanceDir is relative, so
  // `instances` is looked up inside the launcher's own folder.
  fakes::write_file(prism / "prismlauncher.cfg", "InstanceDir=instances\n");
  fakes::write_file(prism / "instances/Modded/instance.cfg", "name=Modded\n");
  fakes::write_file(prism / "instances/Modded/mmc-pack.json",
                    R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"}]})");
  const auto atlauncher = home / "home/.var/app/com.atlauncher.ATLauncher/data";
  // An empty configuration file is enough here: the folder is recognised without any setting being
  // read from it.
  fakes::write_file(atlauncher / "ATLauncher.conf", "");
  fakes::write_file(atlauncher / "instances/Vanilla/instance.json",
                    R"({"launcher": {"name": "Vanilla"}, "id": "1.19.2"})");
  const std::pair<const char*, std::filesystem::path> cases[] = {{"prism_launcher", prism},
                                                                 {"a_t_launcher", atlauncher}};
  for (const auto& [kind, folder] : cases) {
    SCOPED_TRACE(kind);
    auto path = call("default_external_launcher_path", {{"launcherType", kind}});
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, folder.string());
    // An explicit null for `basePath` is accepted and means the default folder, the same one the
    // call above returned.
    auto listed =
        call("list_importable_instances", {{"launcherType", kind}, {"basePath", nullptr}});
    ASSERT_TRUE(listed) << listed.error();
    // Must stop the test on a mismatch, since the next line indexes the first element.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0]["launcher_type"], kind);
  }
  // Without a default folder the two commands differ: the lookup answers null for this kind, but
  // the listing fails and asks for a path. Here `basePath` is left out altogether, which is no
  // argument error either.
  auto none = call("list_importable_instances", {{"launcherType", "g_d_launcher"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Не указан путь к лаунчеру.");
}

TEST_F(ImportersCommands, ListsAndImportsAsThePageCallsThem) {
  fakes::write_file(home / "cf/Instances/Pack/minecraftinstance.json",
                    R"({"name": "Pack", "gameVersion": "1.20.1"})");
  fakes::write_file(home / "cf/Instances/Pack/mods/a.jar", "a");
  // The base path is the folder above `Instances`, not `Instances` itself.
  auto listed = call("list_importable_instances",
                     {{"launcherType", "curse_forge"}, {"basePath", (home / "cf").string()}});
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const auto& item = (*listed)[0];
  EXPECT_EQ(item["launcher_type"], "curse_forge");
  // Counts the one jar written under the instance's `mods` folder.
  EXPECT_EQ(item["mods_count"], 1);
  EXPECT_TRUE(item["icon_path"].is_null());

  // The listed item goes back almost unchanged: its snake_case fields become camelCase arguments,
  // and its null icon path must be accepted as it is. Renaming a field of the listing breaks this
  // call.
  auto made = call("import_selected_external_instance", {{"launcherType", item["launcher_type"]},
                                                         {"basePath", nullptr},
                                                         {"instancePath", item["path"]},
                                                         {"displayName", item["display_name"]},
                                                         {"loader", item["loader"]},
                                                         {"gameVersion", item["game_version"]},
                                                         {"iconPath", item["icon_path"]}});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ((*made)["name"], "Pack");
  // The instance file names no mod loader, so the profile comes out as vanilla.
  EXPECT_EQ((*made)["loader"], "vanilla");
  // The count is exact, so adding or dropping a progress step in the import means changing it
  // here.
  EXPECT_EQ(app.events_named("external-import-progress").size(), 4u);
}

}  // namespace
