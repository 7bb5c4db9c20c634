// The theme and desktop-extras commands as the page calls them, arguments by their keys.
#include "commands/desktop_extras_commands.hpp"

#include <gtest/gtest.h>

#include "commands/themes_commands.hpp"
#include "fakes/command_table_fixture.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

// The fixture takes one function that fills the table, so the two groups of commands are joined
// here.
void register_extras_for_test(commands::CommandTable& table) {
  commands::register_themes_commands(table);
  commands::register_desktop_extras_commands(table);
}

class DesktopExtrasCommands : public fakes::CommandTableFixture {
 protected:
  DesktopExtrasCommands() : CommandTableFixture(register_extras_for_test) {}
  fakes::IsolatedHome home;
};

TEST_F(DesktopExtrasCommands, ThemesRoundTripThroughTheirCommands) {
  // The archive's "theme.json" gives only a name; the other texts come back empty in the answer,
  // not missing.
  fakes::write_file(home / "Glow.zip", install_test::make_zip({{"theme.json", R"({"name":"Glow"})"},
                                                               {"style.css", "a{}"}}));
  auto imported = call("import_theme_zip", {{"sourcePath", (home / "Glow.zip").string()}});
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->dump(),
            R"({"id":"Glow","name":"Glow","author":"","description":"","version":""})");
  // This replaces the "a{}" from the archive, and the next call must read the new text.
  ASSERT_TRUE(call("save_custom_theme_css", {{"themeId", "Glow"}, {"css", "b{}"}}));
  EXPECT_EQ(call("get_theme_css", {{"themeId", "Glow"}}).value(), "b{}");
  EXPECT_EQ(call("list_themes").value().size(), 1u);
  EXPECT_TRUE(call("delete_theme", {{"themeId", "Glow"}}).value().is_null());
  // The theme was deleted just above, so asking for its folder fails with a message that names it.
  EXPECT_EQ(call("get_theme_dir", {{"themeId", "Glow"}}).error(), "Тема «Glow» не найдена.");
  EXPECT_FALSE(call("get_theme_css", {}));  // a missing argument never reaches the service
}

TEST_F(DesktopExtrasCommands, ExtrasAnswerAsThePageExpects) {
  // With no image named, the command still succeeds, and there is no background to read
  // afterwards.
  EXPECT_TRUE(call("set_background_image", {}).value().is_null());
  EXPECT_TRUE(call("get_background_data_uri").value().is_null());
  // The test does not make the folder "out" itself, yet the export must succeed and answer the
  // path it was given.
  const std::string file = (home / "out" / "b.json").string();
  EXPECT_EQ(call("export_launcher_settings_backup", {{"path", file}}).value(), file);
  auto imported = call("import_launcher_settings_backup", {{"path", file}});
  ASSERT_TRUE(imported) << imported.error();
  // No sidebar order was set before the export, so the backup brings back null.
  EXPECT_TRUE((*imported)["sidebar_order"].is_null());
  EXPECT_EQ(call("create_profile_desktop_shortcut", {{"profileId", "none"}}).error(),
            "Сборка не найдена");
  EXPECT_TRUE(call("discord_presence_clear").value().is_null());
  // A number where text belongs fails the call instead of being converted.
  EXPECT_FALSE(call("discord_presence_update", {{"details", 5}}));
}

}  // namespace
