// Instance content, icons and build presets through the real quarnel-invoke tool in an
// isolated home, as the page would drive them.
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using invoke_tool::invoke;
using nlohmann::json;

TEST(QuarnelInvokeInstances, ContentIconsAndPresets) {
  ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
  fakes::IsolatedHome home;
  auto made = invoke("create_profile", {{"name", "Pack"},
                                        {"gameVersion", "1.20.1"},
                                        {"loader", "fabric"},
                                        {"loaderVersion", "0.15"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  const fs::path folder = made.value["directory"].get<std::string>();

  const fs::path picked = home.path() / "picked";
  // Each file contains its own name, so the icon checks below can tell exactly which bytes were
  // stored. None is a real archive or image.
  for (const char* name : {"a.zip", "b.zip", "s.zip", "icon.jpg"})
    fakes::write_file(picked / name, name);
  ASSERT_TRUE(invoke("add_profile_files",
                     {{"id", id},
                      {"category", "resourcepack"},
                      {"files", {(picked / "a.zip").string(), (picked / "b.zip").string()}}})
                  .ok);
  ASSERT_TRUE(invoke("add_profile_files",
                     {{"id", id}, {"category", "shader"}, {"files", {(picked / "s.zip").string()}}})
                  .ok);

  ASSERT_TRUE(
      invoke("set_profile_item_enabled",
             {{"id", id}, {"category", "resourcepack"}, {"filename", "a.zip"}, {"enabled", true}})
          .ok);
  ASSERT_TRUE(
      invoke("set_profile_item_enabled",
             {{"id", id}, {"category", "resourcepack"}, {"filename", "b.zip"}, {"enabled", true}})
          .ok);
  ASSERT_TRUE(invoke("set_profile_item_enabled",
                     {{"id", id}, {"category", "shader"}, {"filename", "s.zip"}, {"enabled", true}})
                  .ok);
  // Both packs are enabled by now, so the order given here reaches the game's options as well as
  // the tool's list.
  ASSERT_TRUE(
      invoke("reorder_profile_resource_packs", {{"id", id}, {"orderedNames", {"a.zip", "b.zip"}}})
          .ok);
  // The category is plural here and singular in the calls above; the tool takes both forms.
  auto packs = invoke("list_profile_items", {{"id", id}, {"category", "resourcepacks"}});
  ASSERT_TRUE(packs.ok);
  // Compares the raw text and not the parsed value, which would ignore key order: name has to come
  // before enabled.
  EXPECT_EQ(packs.output, R"([{"name":"a.zip","enabled":true},{"name":"b.zip","enabled":true}])"
                          "\n");
  // The order is reversed against the list: a.zip is first there and last here, because Minecraft
  // gives the last pack in options.txt the highest priority.
  EXPECT_EQ(fakes::read_file(folder / "options.txt"),
            "resourcePacks:[\"file/b.zip\",\"file/a.zip\"]\n");
  const std::string iris = fakes::read_file(folder / "config/iris.properties");
  // The leading newline means the two settings must follow some earlier line and stand directly
  // one after the other.
  EXPECT_NE(iris.find("\nshaderPack=s.zip\nenableShaders=true\n"), std::string::npos) << iris;

  // options.txt exists in the instance folder by now, so the name would lead to a real file one
  // level above the packs. It must be refused as an unknown pack all the same.
  auto refused =
      invoke("reorder_profile_resource_packs", {{"id", id}, {"orderedNames", {"../options.txt"}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.output, "Ресурспак не найден: ../options.txt\n");

  auto icon = invoke("set_profile_icon_from_file",
                     {{"profileId", id}, {"iconSourcePath", (picked / "icon.jpg").string()}});
  ASSERT_TRUE(icon.ok) << icon.output;
  // The icon is stored as icon.png whatever the picked file was called. The data URI below shows
  // that its bytes are kept unchanged and only labelled as PNG.
  EXPECT_EQ(icon.value, (folder / "icon.png").string());
  EXPECT_EQ(invoke("get_profile_icon_data_uri", {{"profileId", id}}).value,
            "data:image/png;base64," + infra::base64::encode("icon.jpg"));

  // The preset is given the same picked icon, and reading it back by the preset's id must return
  // the same bytes as for the instance.
  auto preset = invoke("save_build_preset", {{"name", "P"},
                                             {"gameVersion", "1.21"},
                                             {"loader", "vanilla"},
                                             {"iconSourcePath", (picked / "icon.jpg").string()}});
  ASSERT_TRUE(preset.ok) << preset.output;
  const std::string preset_id = preset.value["id"];
  auto listed = invoke("list_build_presets", json::object());
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0]["id"], preset_id);
  EXPECT_EQ(invoke("get_build_preset_icon_data_uri", {{"presetId", preset_id}}).value,
            "data:image/png;base64," + infra::base64::encode("icon.jpg"));
  EXPECT_TRUE(invoke("delete_build_preset", {{"presetId", preset_id}}).ok);
  // After the only preset is deleted the answer is an empty array, not null or an error.
  EXPECT_EQ(invoke("list_build_presets", json::object()).output, "[]\n");
}

}  // namespace
