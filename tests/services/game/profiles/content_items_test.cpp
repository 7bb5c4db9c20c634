/*
 * Checks how an instance's mods, resource packs and shader packs are listed, switched, deleted and
 * reordered, using real files in an isolated home. A test lays out files by hand in the folder
 * "inst", calls the profile functions with the instance id and a category word, then compares the
 * returned list, the files and the settings text. What counts as enabled differs by category: a
 * mod's state is its file name, a resource pack also needs an entry in options.txt, and a shader
 * pack must be the one chosen in the shader settings. Steps within a test build on one another, so
 * an expectation depends on the calls above it.
 */
#include "services/game/profiles/content_items.hpp"

#include <gtest/gtest.h>

#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using models::profile::ProfileItemEntry;
using Items = std::vector<std::pair<std::string, bool>>;

// GoogleTest builds a new fixture object for each test, so every test starts from one instance,
// "inst", that holds just its config.json.
class ContentItems : public ::testing::Test {
 protected:
  // folder is computed from instances, so instances has to stay declared before it: members are
  // initialised in declaration order, whatever the order written here.
  ContentItems() : folder(instances.add("inst", profiles_test::config_json("inst"))) {}

  // rel starts at the instance folder, not at a category folder, so the same helper can place
  // options.txt or a stray file beside mods.
  void file(const std::string& rel, const std::string& text = "x") {
    fakes::write_file(folder / rel, text);
  }
  // Keeps the order the call returned, so comparing with Items checks the sorting as well as the
  // states. A failed listing records a test failure and comes back as an empty list, and the test
  // goes on.
  Items list(const std::string& category) {
    auto items = profiles::list_profile_items("inst", category);
    EXPECT_TRUE(items) << items.error();
    Items out;
    // value_or returns a new vector by value; the range-for keeps that temporary alive until the
    // loop ends.
    for (const ProfileItemEntry& e : items.value_or(std::vector<ProfileItemEntry>{}))
      out.emplace_back(e.name, e.enabled);
    return out;
  }
  // The raw text is compared, so expectations also cover untouched lines, the order of entries and
  // the final newline.
  std::string options() { return fakes::read_file(folder / "options.txt"); }

  profiles_test::Instances instances;
  fs::path folder;
};

TEST_F(ContentItems, CategoriesAndNames) {
  EXPECT_EQ(*profiles::profile_content_subdir("shader"), "shaderpacks");
  EXPECT_EQ(*profiles::profile_content_subdir("shaderpack"), "shaderpacks");
  EXPECT_EQ(*profiles::profile_content_subdir("mod"), "mods");
  // Category words are matched by exact letter case: "mods" is known, "Mods" is refused, and the
  // message repeats the word as given.
  EXPECT_EQ(profiles::profile_content_subdir("Mods").error(),
            "Неизвестная категория контента: Mods. Ожидается mod, resourcepack или shader.");
  EXPECT_EQ(profiles::profile_item_display_name("a.jar.disabled"), "a.jar");
  // A name made of nothing but the suffix leaves an empty display name, not the suffix itself.
  EXPECT_EQ(profiles::profile_item_display_name(".disabled"), "");

  file("mods/a.jar.disabled");
  // Together with the fixture's config.json, this gives "../config.json" something to hit both
  // with and without the suffix, so the nullopt below cannot come from a file that does not exist.
  file("config.json.disabled");
  // The caller gives the display name and gets the path as it is on disk, suffix included.
  EXPECT_EQ(profiles::resolve_profile_item_path(folder / "mods", "a.jar"),
            folder / "mods/a.jar.disabled");
  // Extra suffixes in the request do not matter: with ".disabled" given twice, the file that
  // carries it once is still found.
  EXPECT_EQ(profiles::resolve_profile_item_path(folder / "mods", "a.jar.disabled.disabled"),
            folder / "mods/a.jar.disabled");
  // A name has to be one plain component of the category folder. A parent step, an empty name and
  // a path into a subfolder all give nullopt.
  for (const char* outside : {"../config.json", "..", "", "sub/a.jar"})
    EXPECT_EQ(profiles::resolve_profile_item_path(folder / "mods", outside), std::nullopt)
        << outside;
}

TEST_F(ContentItems, ModsSwitchByRenaming) {
  EXPECT_TRUE(list("mods").empty());  // no mods folder yet
  file("mods/b.jar.disabled");
  file("mods/a.jar");
  // A directory among the mods must not become a row; the list below has the two files alone.
  fs::create_directories(folder / "mods/sub");
  // b.jar was written first and carries the suffix, yet it is listed second and without it: rows
  // are ordered by display name.
  EXPECT_EQ(list("mod"), (Items{{"a.jar", true}, {"b.jar", false}}));

  // Switching on takes the suffix off the file, so b.jar.disabled becomes b.jar.
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "mods", "b.jar", true));
  EXPECT_TRUE(fs::is_regular_file(folder / "mods/b.jar"));
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "mods", "a.jar", true));  // already on
  EXPECT_TRUE(fs::is_regular_file(folder / "mods/a.jar"));

  // Two rows of one name: the name cannot tell which file is meant, so nothing acts on either.
  file("mods/a.jar.disabled", "off");
  EXPECT_EQ(list("mods"), (Items{{"a.jar", true}, {"a.jar", false}, {"b.jar", true}}));
  // Turns success into the text "done", so a call that should have been refused shows up as a
  // plain mismatch; error() must not be read from an expected that holds a value.
  auto refusal = [](const std::expected<void, std::string>& done) {
    return done ? std::string("done") : done.error();
  };
  // Both directions are refused, even the one that would match the state of one of the twins.
  for (bool on : {false, true})
    EXPECT_EQ(refusal(profiles::set_profile_item_enabled("inst", "mods", "a.jar", on)),
              "Файл с таким именем уже существует");
  EXPECT_EQ(refusal(profiles::delete_item("inst", "mods", "a.jar")),
            "Файл с таким именем уже существует");
  // The twins hold different text, "x" and "off", so these two reads show that the refused calls
  // neither overwrote nor swapped them.
  EXPECT_EQ(fakes::read_file(folder / "mods/a.jar"), "x");
  EXPECT_EQ(fakes::read_file(folder / "mods/a.jar.disabled"), "off");
  // Switching a file that does not exist is an error, whereas deleting one succeeds.
  EXPECT_EQ(profiles::set_profile_item_enabled("inst", "mods", "zzz.jar", false).error(),
            "Файл не найден в сборке");
  EXPECT_EQ(profiles::set_profile_item_enabled("nope", "mods", "a.jar", false).error(),
            "Папка сборки не найдена");
}

TEST_F(ContentItems, DeleteNeverLeavesTheFolder) {
  file("mods/a.jar");
  ASSERT_TRUE(profiles::delete_item("inst", "mods", "a.jar"));
  EXPECT_FALSE(fs::exists(folder / "mods/a.jar"));
  // Deleting a name that leads to no file counts as done, so a repeated delete does no harm.
  ASSERT_TRUE(profiles::delete_item("inst", "mods", "missing.jar"));
  // A name that leaves the folder is also answered with success, so the result alone proves
  // nothing; config.json still being there does.
  ASSERT_TRUE(profiles::delete_item("inst", "mods", "../config.json"));
  EXPECT_TRUE(fs::is_regular_file(folder / "config.json"));
  // The instance id is held to the same rule: "../inst" would step out of the instances root and
  // is reported as a folder not found.
  EXPECT_EQ(profiles::delete_item("../inst", "mods", "a.jar").error(), "Папка сборки не найдена");
}

TEST_F(ContentItems, ResourcePacksFollowOptionsTxt) {
  for (const char* pack : {"a.zip", "b.zip", "c.zip"}) file(std::string("resourcepacks/") + pack);
  // The game loads no pack file that options.txt does not name.
  const Items all_off{{"a.zip", false}, {"b.zip", false}, {"c.zip", false}};
  EXPECT_EQ(list("resourcepacks"), all_off) << "no options.txt";
  file("options.txt", "resourcePacks:[]\n");
  EXPECT_EQ(list("resourcepacks"), all_off) << "an empty list";

  // A "file/" entry stands for a file in resourcepacks; "vanilla" has no such file and so gets no
  // row. The list runs the entries backwards, the last one first: b, a in the file gives a, b, and
  // c.zip, which is not named, follows as off.
  file("options.txt", "version:3465\nresourcePacks:[\"vanilla\",\"file/b.zip\",\"file/a.zip\"]\n");
  EXPECT_EQ(list("resourcepack"), (Items{{"a.zip", true}, {"b.zip", true}, {"c.zip", false}}));

  // A newly enabled pack is appended at the end of the line, which puts it first in the list.
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "resourcepacks", "c.zip", true));
  EXPECT_EQ(
      options(),
      "version:3465\nresourcePacks:[\"vanilla\",\"file/b.zip\",\"file/a.zip\",\"file/c.zip\"]\n");
  // Switching off does two things: the file gets the suffix and its entry leaves options.txt. The
  // version line, "vanilla" and the order of the rest stay.
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "resourcepacks", "a.zip", false));
  EXPECT_TRUE(fs::is_regular_file(folder / "resourcepacks/a.zip.disabled"));
  EXPECT_EQ(options(), "version:3465\nresourcePacks:[\"vanilla\",\"file/b.zip\",\"file/c.zip\"]\n");
  // The entries are now b, c, so the list reads c, b, and the switched-off a.zip comes last
  // although its name sorts first.
  EXPECT_EQ(list("resourcepacks"), (Items{{"c.zip", true}, {"b.zip", true}, {"a.zip", false}}));

  // Deleting a pack also removes its entry, so options.txt does not go on naming a file that is
  // gone.
  ASSERT_TRUE(profiles::delete_item("inst", "resourcepacks", "b.zip"));
  EXPECT_EQ(options(), "version:3465\nresourcePacks:[\"vanilla\",\"file/c.zip\"]\n");
}

TEST_F(ContentItems, ReorderChecksEveryNameFirst) {
  file("resourcepacks/a.zip");
  file("resourcepacks/b.zip");
  file("resourcepacks/off.zip.disabled");
  file("options.txt", "resourcePacks:[\"vanilla\",\"file/a.zip\"]\n");
  const std::string before = options();
  // Each row breaks one rule: a repeated name, an unknown file, a path out of the folder, a
  // switched-off pack. In the second row b.zip is valid and x.zip is not, so an unchanged
  // options.txt shows that nothing is written before the whole order has been checked.
  struct Case {
    std::vector<std::string> names;
    std::string error;
  } refused[] = {
      {{"a.zip", "a.zip"}, "Повторяющийся ресурспак в порядке: a.zip"},
      {{"b.zip", "x.zip"}, "Ресурспак не найден: x.zip"},
      {{"../options.txt"}, "Ресурспак не найден: ../options.txt"},
      {{"off.zip"}, "Нельзя менять порядок отключённого ресурспака: off.zip"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(profiles::reorder_profile_resource_packs("inst", c.names).error(), c.error);
    EXPECT_EQ(options(), before);
  }
  // The order is given from the top of the list down and written in reverse: b, a becomes
  // file/a.zip, file/b.zip after "vanilla". b.zip had no entry before, so being named here also
  // enables it.
  ASSERT_TRUE(profiles::reorder_profile_resource_packs("inst", {"b.zip", "a.zip"}));
  EXPECT_EQ(options(), "resourcePacks:[\"vanilla\",\"file/a.zip\",\"file/b.zip\"]\n");
  EXPECT_EQ(list("resourcepacks"), (Items{{"b.zip", true}, {"a.zip", true}, {"off.zip", false}}));
  // An empty order is valid: it drops the file entries and keeps "vanilla".
  ASSERT_TRUE(profiles::reorder_profile_resource_packs("inst", {}));
  EXPECT_EQ(options(), "resourcePacks:[\"vanilla\"]\n");
}

TEST_F(ContentItems, ShaderPacksFollowTheSelection) {
  file("shaderpacks/s.zip.disabled");
  file("shaderpacks/t.zip");
  // t.zip has no suffix and is still off, because no shader settings choose it yet.
  EXPECT_EQ(list("shader"), (Items{{"s.zip", false}, {"t.zip", false}}));

  // s.zip needs both steps here: the suffix has to go and the pack has to become the chosen one.
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "shader", "s.zip", true));
  EXPECT_TRUE(fs::is_regular_file(folder / "shaderpacks/s.zip"));
  EXPECT_EQ(list("shaderpacks"), (Items{{"s.zip", true}, {"t.zip", false}}));

  // Unlike a mod or a resource pack, a shader pack keeps its file name when switched off. The
  // settings go on naming it, and the enableShaders flag carries the state.
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "shader", "s.zip", false));
  EXPECT_TRUE(fs::is_regular_file(folder / "shaderpacks/s.zip"));
  const std::string iris = fakes::read_file(folder / "config/iris.properties");
  EXPECT_NE(iris.find("shaderPack=s.zip\nenableShaders=false"), std::string::npos) << iris;

  // A name past U+FFFF goes through the settings file as two escaped halves and comes back.
  const std::string star = "Complementary \U0001F31F.zip";
  file("shaderpacks/" + star);
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "shader", star, true));
  // Choosing another pack switches s.zip off by itself, as one pack is chosen at a time.
  EXPECT_EQ(list("shader"), (Items{{star, true}, {"s.zip", false}, {"t.zip", false}}));
  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "shader", star, false));
  EXPECT_NE(fakes::read_file(folder / "config/iris.properties").find("enableShaders=false"),
            std::string::npos);
  EXPECT_EQ(list("shader"), (Items{{star, false}, {"s.zip", false}, {"t.zip", false}}));

  ASSERT_TRUE(profiles::set_profile_item_enabled("inst", "shader", "t.zip", true));
  ASSERT_TRUE(profiles::delete_item("inst", "shader", "s.zip"));  // not the chosen one
  // The choice is also written to optionsshaders.txt, and deleting a pack that was not chosen
  // leaves it at t.zip.
  EXPECT_EQ(fakes::read_file(folder / "optionsshaders.txt"), "shaderPack=t.zip\n");
  // Deleting the chosen pack turns the setting to OFF, so that it does not name a deleted file.
  ASSERT_TRUE(profiles::delete_item("inst", "shader", "t.zip"));
  EXPECT_EQ(fakes::read_file(folder / "optionsshaders.txt"), "shaderPack=OFF\n");
}

}  // namespace

namespace {

// The shared folder of the game root, where content goes while no instance is selected: its files
// by display name, a switched-off one and its twin listed once; no folder lists nothing.
TEST_F(ContentItems, TheGameRootsSharedFolderListsItsFilesByName) {
  const fs::path game = instances.home.launcher_dir() / "game";
  // A folder that does not exist yet is an empty list and not an error.
  EXPECT_EQ(profiles::list_game_root_item_names("mods").value(), std::vector<std::string>{});
  for (const char* name : {"sodium.jar", "lithium.jar.disabled", "iris.jar", "iris.jar.disabled"})
    fakes::write_file(game / "mods" / name, "x");
  // Ends in .jar like a mod but is a directory, so it must not be listed.
  fs::create_directories(game / "mods" / "folder.jar");
  fakes::write_file(game / "resourcepacks" / "Faithful.zip", "x");
  // Goes into the instance's own mods folder; its absence below shows that the shared folder and
  // the instances are kept apart.
  file("mods/inside.jar");
  EXPECT_EQ(profiles::list_game_root_item_names("mod").value(),
            (std::vector<std::string>{"iris.jar", "lithium.jar", "sodium.jar"}));
  EXPECT_EQ(profiles::list_game_root_item_names("resourcepacks").value(),
            std::vector<std::string>{"Faithful.zip"});
  EXPECT_EQ(profiles::list_game_root_item_names("Mods").error(),
            "Неизвестная категория контента: Mods. Ожидается mod, resourcepack или shader.");
}

}  // namespace
