// Themes, the background picture and the settings backup through the real quarnel-invoke tool
// in an isolated home.
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "services/game/install/zip_builder.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using invoke_tool::invoke;

TEST(QuarnelInvokeThemes, ThemeBackgroundAndSettingsBackup) {
  fakes::IsolatedHome home;
  // The theme lies in a folder of its own inside the archive. The third entry climbs out with
  // ../../ and must not stop the import or be written beside the home, which is checked after the
  // deletion.
  fakes::write_file(home / "Neon.zip",
                    install_test::make_zip({{"Neon/theme.json", R"({"name":"Neon","author":"N"})"},
                                            {"Neon/style.css", "body{color:red}"},
                                            {"../../escape.css", "x"}}));
  auto imported = invoke("import_theme_zip", {{"sourcePath", (home / "Neon.zip").string()}});
  ASSERT_TRUE(imported.ok) << imported.output << imported.errors;
  EXPECT_EQ(imported.value["id"], "Neon");
  auto listed = invoke("list_themes", nlohmann::json::object());
  ASSERT_TRUE(listed.ok) << listed.output;
  // theme.json gives neither description nor version, and both are listed as empty strings.
  EXPECT_EQ(listed.output,
            R"([{"id":"Neon","name":"Neon","author":"N","description":"","version":""}])"
            "\n");
  EXPECT_EQ(invoke("get_theme_css", {{"themeId", "Neon"}}).value, "body{color:red}");
  EXPECT_TRUE(invoke("delete_theme", {{"themeId", "Neon"}}).ok);
  EXPECT_EQ(invoke("list_themes", nlohmann::json::object()).output, "[]\n");
  EXPECT_FALSE(fs::exists(home.path().parent_path() / "escape.css"));

  // The content has no image header, so the image/webp in the answer follows from the file's
  // extension.
  fakes::write_file(home / "pic.webp", "webp!");
  auto set = invoke("set_background_image", {{"sourcePath", (home / "pic.webp").string()}});
  ASSERT_TRUE(set.ok) << set.output;
  EXPECT_EQ(invoke("get_background_data_uri", nlohmann::json::object()).value,
            "data:image/webp;base64," + infra::base64::encode("webp!"));

  const std::string file = (home / "backup.json").string();
  // The sidebar order is handed over by the caller, and the import has to give it back from the
  // file.
  ASSERT_TRUE(invoke("export_launcher_settings_backup",
                     {{"path", file}, {"sidebarOrder", {"play", "settings"}}})
                  .ok);
  // Taken after the export and before the import. No setting changes in between, so restoring the
  // backup must leave the settings equal to these, both in the import's own answer and when they
  // are read again afterwards.
  auto before = invoke("get_settings", nlohmann::json::object());
  auto back = invoke("import_launcher_settings_backup", {{"path", file}});
  ASSERT_TRUE(back.ok) << back.output;
  EXPECT_EQ(back.value["settings"], before.value);
  EXPECT_EQ(back.value["sidebar_order"], nlohmann::json::parse(R"(["play","settings"])"));
  EXPECT_EQ(invoke("get_settings", nlohmann::json::object()).value, before.value);
}

}  // namespace
