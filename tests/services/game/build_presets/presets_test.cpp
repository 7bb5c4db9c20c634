/*
 * Exercises saving, editing, listing and deleting build presets through their public functions,
 * and checks the effect in build_presets.json and the icon folder under the launcher directory.
 * The tests share state only through the files of the fixture's home, so each step builds on what
 * earlier calls wrote. Besides the normal path they cover ids that would leave the icon folder,
 * preset files that cannot be parsed, and a preset made from an existing instance.
 */
#include "services/game/build_presets/presets.hpp"

#include <gtest/gtest.h>

#include "infra/base64.hpp"
#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace presets = services::game::build_presets;
using presets::PresetInput;

// The game version carries spaces so that a saved preset shows whether it was trimmed. A missing
// or blank id asks for a new preset, any other id is the one to save under.
PresetInput input(std::optional<std::string> id, std::string name = "Pack") {
  return {.id = std::move(id),
          .name = std::move(name),
          .game_version = " 1.20.1 ",
          .loader = "fabric",
          .loader_version = "0.15",
          .settings = std::nullopt,
          .icon_source_path = std::nullopt};
}

class BuildPresets : public ::testing::Test {
 protected:
  fs::path file() const { return instances.home.launcher_dir() / "build_presets.json"; }
  // The stored icon ends in .png whatever the source was called.
  fs::path icon(const std::string& id) const {
    return instances.home.launcher_dir() / "build_preset_icons" / (id + ".png");
  }
  profiles_test::Instances instances;
};

TEST_F(BuildPresets, SaveEditListAndDelete) {
  // A preset file that does not exist yet reads as an empty list, not as an error.
  EXPECT_TRUE(presets::list_build_presets()->empty());
  EXPECT_EQ(presets::save_build_preset(input(std::nullopt, "   ")).error(),
            "Укажите название пресета.");
  EXPECT_FALSE(fs::exists(file()));

  // An id of spaces counts as no id, so one of ten characters is generated.
  auto made = presets::save_build_preset(input("   ", "  Pack  "));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->id.size(), 10u);
  EXPECT_EQ(made->name, "Pack");
  EXPECT_EQ(made->game_version, "1.20.1");
  auto exact = presets::save_build_preset(input("mine"));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->id, "mine");

  const fs::path pic = instances.home.path() / "p.jpg";
  fakes::write_file(pic, "jpeg");
  auto with_icon = input("mine", "Edited");
  with_icon.icon_source_path = pic.string();
  auto edited = presets::save_build_preset(with_icon);
  ASSERT_TRUE(edited) << edited.error();
  // Saving under an existing id edits that preset: the creation time must survive, since the list
  // is ordered by it.
  EXPECT_EQ(edited->created_at, exact->created_at);
  EXPECT_EQ(edited->icon_path, icon("mine").string());
  // The bytes are stored as they came, without conversion, and the data URI says PNG even for the
  // .jpg source.
  EXPECT_EQ(*presets::get_build_preset_icon_data_uri("mine"),
            "data:image/png;base64," + infra::base64::encode("jpeg"));

  // An edit without an icon keeps it; the stored icon resubmitted stays whole.
  ASSERT_EQ(presets::save_build_preset(input("mine"))->icon_path, icon("mine").string());
  // Source and destination are now the same file; a copy that emptied the destination first would
  // lose the picture.
  with_icon.icon_source_path = icon("mine").string();
  ASSERT_TRUE(presets::save_build_preset(with_icon));
  EXPECT_EQ(fakes::read_file(icon("mine")), "jpeg");

  auto listed = presets::list_build_presets();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // A known preset without an icon is a success holding no value, unlike an unknown id, which is
  // an error.
  EXPECT_EQ(*presets::get_build_preset_icon_data_uri(made->id), std::nullopt);

  ASSERT_TRUE(presets::delete_build_preset("mine"));
  EXPECT_FALSE(fs::exists(icon("mine")));
  const std::string left = fakes::read_file(file());
  EXPECT_EQ(presets::delete_build_preset("mine").error(), "Пресет не найден.");
  // A refused delete must leave the file byte for byte as it was.
  EXPECT_EQ(fakes::read_file(file()), left);
  EXPECT_EQ(presets::get_build_preset_icon_data_uri("mine").error(), "Пресет не найден.");
}

// The id becomes part of the icon's file name, so separators and parent references must be refused
// before anything is written.
TEST_F(BuildPresets, IdsThatAreNotPlainNamesAreRefused) {
  for (const char* id : {"../evil", "a/b", ".."}) {
    SCOPED_TRACE(id);
    auto saved = presets::save_build_preset(input(id));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), std::string("Некорректный идентификатор пресета: ") + id);
  }
  EXPECT_FALSE(fs::exists(file()));
  // One that reached the file by hand still finds no icon outside the icon folder.
  fakes::write_file(instances.home.launcher_dir() / "evil.png", "x");
  fakes::write_file(file(), R"({"presets": [{"id": "../evil", "name": "n", "game_version": "1",
    "loader": "vanilla", "created_at": 5}]})");
  // Joined naively, build_preset_icons/../evil.png would reach the evil.png written above in the
  // launcher folder.
  EXPECT_EQ(*presets::get_build_preset_icon_data_uri("../evil"), std::nullopt);
  ASSERT_TRUE(presets::delete_build_preset("../evil"));
  EXPECT_TRUE(fs::exists(instances.home.launcher_dir() / "evil.png"));
}

// A count of nullopt marks text that must be refused: a preset without created_at, or the presets
// key given twice. An unknown field such as extra is accepted.
TEST_F(BuildPresets, FileShapes) {
  struct Case {
    const char* text;
    std::optional<std::size_t> count;
  } cases[] = {
      {"{}", 0},
      {R"({"presets": [{"id": "a", "name": "n", "game_version": "1", "loader": "l", "created_at": 1, "extra": 1},
                       {"id": "b", "name": "n", "game_version": "1", "loader": "l", "created_at": 2}]})",
       2},
      {R"({"presets": [{"id": "a", "name": "n", "game_version": "1", "loader": "l"}]})",
       std::nullopt},
      {R"({"presets": [], "presets": []})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fakes::write_file(file(), c.text);
    auto listed = presets::list_build_presets();
    if (!c.count) {
      ASSERT_FALSE(listed);
      EXPECT_TRUE(listed.error().starts_with("Ошибка разбора build_presets.json: "))
          << listed.error();
      // Saving over a file that could not be parsed would wipe the presets in it, so the save
      // fails and the text stays.
      EXPECT_FALSE(presets::save_build_preset(input("x")));
      EXPECT_EQ(fakes::read_file(file()), c.text);
      continue;
    }
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), *c.count);
    if (*c.count == 2) {
      EXPECT_EQ((*listed)[0].id, "b");  // newest first
    }
  }
}

// Only config.json.bak exists, so the loader and its version can come from nowhere but the backup.
// The settings are carried over, while the instance's icon.gif gives the preset no icon.
TEST_F(BuildPresets, FromAnInstanceThroughItsBackupConfig) {
  const fs::path folder = instances.root() / "inst";
  fakes::write_file(folder / "config.json.bak",
                    profiles_test::config_json("inst", "N", 1, "fabric", "\"0.15\""));
  fakes::write_file(folder / "settings.json", R"({"ram_mb": 6144})");
  fakes::write_file(folder / "icon.gif", "gif");
  EXPECT_EQ(presets::create_build_preset_from_profile("inst", " ").error(),
            "Укажите название пресета.");
  EXPECT_EQ(presets::create_build_preset_from_profile("ghost", "P").error(), "Сборка не найдена.");

  auto made = presets::create_build_preset_from_profile("inst", " From ");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->name, "From");
  EXPECT_EQ(made->loader, "fabric");
  EXPECT_EQ(made->loader_version, "0.15");
  ASSERT_TRUE(made->settings);
  EXPECT_EQ(made->settings->ram_mb, 6144u);
  EXPECT_EQ(made->icon_path, std::nullopt);
  // One preset in the list shows that the two refused attempts above stored nothing.
  EXPECT_EQ(presets::list_build_presets()->size(), 1u);
}

}  // namespace
