/*
 * Takes instances through creation, rename, version change and deletion on real folders, checking
 * both the returned results and what is left on disk. Commands find an instance by the id in its
 * config.json, not by its folder name, so the id stays good while a rename moves the folder.
 * create() goes through the service, while add() from the fixture base places a ready config.json
 * where a test needs a chosen id or loader. The last tests require that an id which is no plain
 * name, or which two folders claim, is refused with the disk unchanged.
 */
#include "services/game/profiles/lifecycle.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/recording_app_handle.hpp"
#include "instance_fixture.hpp"
#include "services/game/profile_tools/maintenance.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/modrinth/updates.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using fakes::read_file;
using fakes::write_file;
using profiles_test::config_json;

// GoogleTest builds a new object of this class for each test, so every test gets its own Instances
// base.
class InstanceLifecycle : public ::testing::Test, protected profiles_test::Instances {
 protected:
  // Reports a failure with EXPECT, as the ASSERT macros cannot be used in a function that returns
  // a value. The test then goes on with an empty summary, whose id matches no instance.
  models::profile::InstanceProfileSummary create(const std::string& name,
                                                 std::optional<std::string> icon = std::nullopt) {
    auto made = profiles::create_profile_impl({.name = name,
                                               .game_version = "1.20.1",
                                               .loader = "vanilla",
                                               .loader_version = std::nullopt,
                                               .icon_source_path = icon,
                                               .initial_settings = std::nullopt});
    EXPECT_TRUE(made) << made.error();
    return made ? *made : models::profile::InstanceProfileSummary{};
  }
  // Only for a folder whose config.json can be read: the value is taken straight out of the
  // result.
  models::profile::InstanceConfig config_of(const fs::path& folder) {
    return *profiles::read_instance_config(folder / "config.json");
  }
};

TEST_F(InstanceLifecycle, CreateLaysOutFolderConfigAndSettings) {
  const auto a = create("Test");
  // Names may repeat, folders and ids may not: the second "Test" gets the first free suffix,
  // Test-1, and an id of its own.
  const auto b = create("Test");
  EXPECT_EQ(a.directory, (root() / "Test").string());
  EXPECT_EQ(b.directory, (root() / "Test-1").string());
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id.size(), 12u);
  for (const char* sub : {"mods", "resourcepacks", "shaderpacks"})
    EXPECT_TRUE(fs::is_directory(root() / "Test" / sub));
  EXPECT_EQ(config_of(root() / "Test").id, a.id);
  EXPECT_FALSE(a.icon_path);
  // Without initial settings every key is still written, as null. The whole text is compared, so
  // key order, indentation and the missing final newline are pinned too.
  EXPECT_EQ(read_file(root() / "Test" / "settings.json"), R"({
  "ram_mb": null,
  "jvm_args": null,
  "java_settings": null,
  "resolution_width": null,
  "resolution_height": null,
  "show_console_on_launch": null,
  "close_launcher_on_game_start": null,
  "check_game_processes": null
})");
}

TEST_F(InstanceLifecycle, CreateCopiesAnExistingIconAndSkipsAMissingOne) {
  // A missing icon source does not fail the creation (create() expects success); the instance just
  // has no icon.
  const auto missing = create("NoIcon", (home / "nope.png").string());
  EXPECT_FALSE(missing.icon_path);
  write_file(home / "src.png", "PNGDATA");
  // The image is copied into the instance folder as icon.png whatever its source was called, and
  // both the summary and config.json point to the copy, not to the source.
  const auto with = create("Icon", (home / "src.png").string());
  const fs::path icon = root() / "Icon" / "icon.png";
  EXPECT_EQ(with.icon_path, icon.string());
  EXPECT_EQ(read_file(icon), "PNGDATA");
  EXPECT_EQ(config_of(root() / "Icon").icon_path, icon.string());
}

TEST_F(InstanceLifecycle, RenameMovesFolderWhenFreeAndKeepsSuffixes) {
  const auto a = create("Test");
  const auto b = create("Test");  // Test-1
  // The folder Test belongs to a, so b keeps Test-1 instead of moving on to Test-2; its own folder
  // does not count as taken.
  ASSERT_TRUE(profiles::rename_profile(b.id, "Test"));
  EXPECT_TRUE(fs::exists(root() / "Test-1"));
  EXPECT_EQ(config_of(root() / "Test-1").name, "Test");

  // Here the wanted folder is free, so the old one is moved and Test disappears.
  ASSERT_TRUE(profiles::rename_profile(a.id, "My Pack 2"));
  EXPECT_FALSE(fs::exists(root() / "Test"));
  EXPECT_EQ(config_of(root() / "My Pack 2").name, "My Pack 2");

  const auto c = create("Other");
  ASSERT_TRUE(profiles::rename_profile(c.id, "My:Pack 2"));  // sanitized form is free
  ASSERT_TRUE(profiles::rename_profile(c.id, "My Pack 2"));  // taken by a: first free suffix
  // The id is compared because a and c now share the name "My Pack 2". It also shows that c kept
  // its id through two renames.
  EXPECT_EQ(config_of(root() / "My Pack 2-1").id, c.id);
}

TEST_F(InstanceLifecycle, ChangeVersionRules) {
  // One instance for each loader rule: fabric and forge carry a loader version, vanilla has none.
  // All three are on game version 1.20.1.
  add("fab", config_json("fab", "F", 1, "fabric", R"("0.15.0")"));
  add("forge", config_json("forge", "G", 1, "forge", R"("47.0")"));
  add("van", config_json("van", "V", 1));
  // Jars remapped for the old versions must not outlive a version change, so this folder has to be
  // gone after the first successful one.
  write_file(root() / "fab" / ".fabric" / "remappedJars" / "x.jar", "x");

  // Versions are trimmed before they are compared, so " 1.20.1 " with the same loader version is
  // no change and is refused.
  auto same = profiles::change_profile_version("fab", " 1.20.1 ", "0.15.0");
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error(), "Сборка уже использует выбранную версию");
  auto loader_only = profiles::change_profile_version("fab", "1.20.1", " 0.16.0 ");
  ASSERT_TRUE(loader_only) << loader_only.error();
  EXPECT_EQ(loader_only->loader_version, "0.16.0");
  EXPECT_FALSE(fs::exists(root() / "fab" / ".fabric" / "remappedJars"));
  EXPECT_TRUE(fs::is_directory(root() / "fab" / "saves"));  // consolidation ran

  // The stored 47.0 is not carried over to the new game version: a modded instance must be given a
  // loader version with the change.
  auto forge = profiles::change_profile_version("forge", "1.20.2", std::nullopt);
  ASSERT_FALSE(forge);
  EXPECT_EQ(forge.error(), "Для модового загрузчика нужно указать его версию");

  // Vanilla has no loader, so the 0.1 passed here is dropped and not stored.
  auto vanilla = profiles::change_profile_version("van", "1.21", "0.1");
  ASSERT_TRUE(vanilla) << vanilla.error();
  EXPECT_EQ(vanilla->game_version, "1.21");
  EXPECT_FALSE(config_of(root() / "van").loader_version);

  auto blank = profiles::change_profile_version("van", "  ", std::nullopt);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Версия Minecraft не указана");
}

TEST_F(InstanceLifecycle, DeleteClearsOnlyItsOwnSelection) {
  const auto a = create("A");
  const auto b = create("B");
  ASSERT_TRUE(profiles::set_selected_profile(b.id));
  // B is selected while A is deleted, so the selection must survive. Deleting B afterwards has to
  // clear it and remove its file.
  ASSERT_TRUE(profiles::delete_profile(a.id));
  EXPECT_FALSE(fs::exists(root() / "A"));
  EXPECT_EQ(profiles::read_selected_profile_id(), b.id);
  ASSERT_TRUE(profiles::delete_profile(b.id));
  EXPECT_FALSE(profiles::read_selected_profile_id());
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "selected_profile.json"));
  // Deleting an id that is already gone is an error, not a silent success.
  auto again = profiles::delete_profile(b.id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Папка сборки не найдена");
}

TEST_F(InstanceLifecycle, IdsThatAreNotPlainNamesTouchNothing) {
  const auto a = create("A");
  // A config.json right in the instances root, with ".." as its id, gives a careless lookup
  // something to find, whether it goes by path or by stored id.
  write_file(root() / "config.json", config_json("..", "Root"));
  // Joined to the root, "", "." and "A/.." lead back to the root itself and ".." to its parent.
  // The last id contains one backslash.
  for (const std::string id : {"..", ".", "", "A/..", "..\\x"}) {
    auto del = profiles::delete_profile(id);
    ASSERT_FALSE(del);
    EXPECT_EQ(del.error(), "Папка сборки не найдена") << id;
    auto ren = profiles::rename_profile(id, "X");
    ASSERT_FALSE(ren);
    EXPECT_EQ(ren.error(), "config.json сборки не найден") << id;
    auto ver = profiles::change_profile_version(id, "1.21", std::nullopt);
    ASSERT_FALSE(ver);
    EXPECT_EQ(ver.error(), "config.json сборки не найден") << id;
  }
  EXPECT_TRUE(fs::exists(root() / "A" / "config.json"));
  EXPECT_EQ(config_of(root()).name, "Root");
}

// Drops the value and keeps the error, so commands with different result types fit the one
// function type in the table below.
template <typename T>
std::expected<void, std::string> outcome(const std::expected<T, std::string>& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

// Two folders claim one id (a copy cut short by an older release took its source's): a command
// that changes or removes the instance picks neither, and says which two folders they are.
TEST_F(InstanceLifecycle, TwoFoldersOfOneIdAreNeverChangedAtRandom) {
  const fs::path first = add("Alpha", config_json("dup", "Alpha"));
  const fs::path second = add("Alpha (копия)", config_json("dup", "Alpha (копия)"));
  // Each command gets something it could damage: the jars for the content commands, the log for
  // the cleanup.
  write_file(first / "mods/a.jar", "a");
  write_file(second / "mods/a.jar", "a");
  write_file(first / "logs/latest.log", "log");
  fakes::RecordingAppHandle events;
  // The commands are stored as functions so that each runs under its own trace in the loop. They
  // share the same two folders, so each must leave them intact for the next.
  const std::pair<const char*, std::function<std::expected<void, std::string>()>> commands[] = {
      {"delete", [] { return profiles::delete_profile("dup"); }},
      {"rename", [] { return profiles::rename_profile("dup", "Beta"); }},
      {"change version",
       [] { return outcome(profiles::change_profile_version("dup", "1.21", std::nullopt)); }},
      {"clean up",
       [] { return outcome(services::game::profile_tools::cleanup_profile("dup", std::nullopt)); }},
      {"delete a content item", [] { return profiles::delete_item("dup", "mods", "a.jar"); }},
      {"update a content item",
       [&] {
         // The refusal must name both folders, so an error from the download itself would not do.
         return outcome(services::modrinth::updates::apply_profile_content_updates(
             events, "dup", "mods", {{"a.jar", true, "http://127.0.0.1:9/b.jar", "b.jar", {}}}));
       }},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    auto refused = command();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(first.string()), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find(second.string()), std::string::npos) << refused.error();
  }
  EXPECT_EQ(fakes::entry_names(root()), (std::vector<std::string>{"Alpha", "Alpha (копия)"}));
  EXPECT_EQ(config_of(first).name, "Alpha");
  EXPECT_EQ(config_of(first).game_version, "1.20.1");
  EXPECT_TRUE(fs::exists(first / "mods/a.jar") && fs::exists(second / "mods/a.jar"));
  EXPECT_TRUE(fs::exists(first / "logs/latest.log"));
  // Reading still works, and once one folder is gone the other is the instance again.
  EXPECT_TRUE(profiles::list_profile_items("dup", "mods"));
  // No repair step is needed: the id is looked up afresh, and with one claimant left the rename
  // goes through.
  fs::remove_all(second);
  EXPECT_TRUE(profiles::rename_profile("dup", "Beta"));
}

}  // namespace
