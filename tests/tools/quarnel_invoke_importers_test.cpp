// Other launchers' folders whose files are not all files, through the real quarnel-invoke tool
// in an isolated home: each command answers at once, never waiting on a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fakes/temp_dir.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using invoke_tool::invoke;
using nlohmann::json;

// A reader that waited on a pipe would hang the tool: it is killed well past any real answer.
constexpr std::chrono::seconds BOUND{60};

void make_pipe(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

TEST(QuarnelInvokeImporters, InstancesWhoseConfigIsAPipeAreListedAndImportedAtOnce) {
  fakes::IsolatedHome home;
  const fs::path prism = home.path() / "prism";
  fakes::write_file(prism / "prismlauncher.cfg", "[General]\nInstanceDir=instances\n");
  // Each recognised by its other file; the pipe is what the scan then reads.
  const fs::path cfg_pipe = prism / "instances/cfg-pipe";
  make_pipe(cfg_pipe / "instance.cfg");
  fakes::write_file(cfg_pipe / "mmc-pack.json",
                    R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"}]})");
  const fs::path pack_pipe = prism / "instances/pack-pipe";
  fakes::write_file(pack_pipe / "instance.cfg", "[General]\nname=Pack Pipe\n");
  make_pipe(pack_pipe / "mmc-pack.json");

  auto listed = invoke("list_importable_instances",
                       {{"launcherType", "auto"}, {"basePath", prism.string()}}, {}, BOUND);
  ASSERT_TRUE(listed.ok) << listed.output << listed.errors;
  ASSERT_EQ(listed.value.size(), 2u) << listed.output;
  EXPECT_EQ(listed.value[0]["display_name"], "cfg-pipe");
  EXPECT_EQ(listed.value[0]["game_version"], "1.20.1");
  EXPECT_EQ(listed.value[1]["display_name"], "Pack Pipe");

  // The pipe cannot be copied into the new instance: the import fails and leaves none.
  for (const fs::path& folder : {cfg_pipe, pack_pipe}) {
    SCOPED_TRACE(folder.filename().string());
    auto imported = invoke("import_selected_external_instance",
                           {{"launcherType", "prism_launcher"},
                            {"basePath", prism.string()},
                            {"instancePath", folder.string()}},
                           {}, BOUND);
    ASSERT_FALSE(imported.ok);
    EXPECT_TRUE(imported.output.starts_with("Не удалось скопировать " + folder.string() + "/"))
        << imported.output << imported.errors;
    EXPECT_NE(imported.errors.find(R"("phase":"error")"), std::string::npos) << imported.errors;
    auto profiles = invoke("get_profiles", json::object());
    ASSERT_TRUE(profiles.ok);
    EXPECT_EQ(profiles.value, json::array());
  }

  // A manifest that the copy leaves out is read and the import goes through.
  const fs::path gd = home.path() / "gdlauncher/instances/gd-pipe";
  make_pipe(gd / "config.json");
  fakes::write_file(gd / "mods/a.jar", "jar");
  auto imported =
      invoke("import_selected_external_instance",
             {{"launcherType", "g_d_launcher"}, {"instancePath", gd.string()}}, {}, BOUND);
  ASSERT_TRUE(imported.ok) << imported.output << imported.errors;
  EXPECT_EQ(imported.value["name"], "Imported profile");
  EXPECT_EQ(
      fakes::read_file(fs::path(imported.value["directory"].get<std::string>()) / "mods/a.jar"),
      "jar");
}

TEST(QuarnelInvokeImporters, ArchivesThatArePipesAreRefusedAtOnce) {
  fakes::IsolatedHome home;
  const fs::path pack = home.path() / "picked/pack.mrpack";
  const fs::path theme = home.path() / "picked/theme.zip";
  make_pipe(pack);
  make_pipe(theme);
  const struct {
    const char* command;
    json args;
    std::string message;
  } cases[] = {
      {"import_mrpack_as_new_profile",
       {{"mrpackPath", pack.string()}},
       "Не удалось открыть .mrpack: Файл " + pack.string() + " не является обычным файлом"},
      {"import_theme_zip",
       {{"sourcePath", theme.string()}},
       "Не удалось открыть файл: Файл " + theme.string() + " не является обычным файлом"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto refused = invoke(c.command, c.args, {}, BOUND);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.output, c.message + "\n") << refused.errors;
  }
  auto profiles = invoke("get_profiles", json::object());
  ASSERT_TRUE(profiles.ok);
  EXPECT_EQ(profiles.value, json::array());
}

}  // namespace
