// The instances screen in the real program: an instance in the list, its detail, a mod dropped
// onto the window from outside and switched off, a backup made and restored from the detail; the
// folders are checked outside the window.
// Screenshots of the list and the detail go to the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "gui/child_process.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

// The answer line of one quarnel-invoke run against the program's home.
json invoke_outside(LauncherUnderTest& app, const fs::path& home, const std::string& command,
                    const json& args) {
  const fs::path tool = fs::path(QUARNEL_BINARY).parent_path() / "quarnel-invoke";
  static int run_number = 0;
  const fs::path out = home / ("invoke-instances-" + std::to_string(++run_number) + ".out");
  gui::ChildProcess run({tool.string(), command, args.dump()}, app.environment(), out.string());
  EXPECT_EQ(run.wait(), 0) << fakes::read_file(out);
  const std::string text = fakes::read_file(out);
  const auto at = text.find('[');
  return at == std::string::npos ? json() : json::parse(text.substr(at, text.find('\n', at) - at));
}

TEST(InstancesScreen, DropAModSwitchItOffBackItUpAndRestoreIt) {
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}}.dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Alex"}}.dump());
  const fs::path jar = home.path() / "Downloads" / "Sodium Extra.JAR";
  fakes::write_file(jar, "PK not really a jar");
  LauncherUnderTest app(home.path());

  const json created = app.invoke("create_profile", {{"name", "Drop Test"},
                                                     {"gameVersion", "1.20.1"},
                                                     {"loader", "vanilla"},
                                                     {"loaderVersion", nullptr},
                                                     {"iconSourcePath", nullptr},
                                                     {"initialSettings", nullptr}});
  ASSERT_TRUE(created.contains("ok")) << created.dump() << app.app_log();
  const std::string id = created["ok"]["id"];

  // The tab's button, not its wrapper: a script click on the wrapper reaches no handler.
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=tab-modpacks]')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-card=\"" + id + "\"]')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::save_screenshot(app, "instances-list"));

  ASSERT_TRUE(gui::click(app, "[data-card=\"" + id + "\"]"));
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=items-empty]')"), true)
      << app.app_log();

  // A drop at the middle of the item area, in the window's own pixels.
  const json at = app.run_async(
      "const r = document.querySelector('[data-testid=item-area]').getBoundingClientRect();"
      "done({ x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) });");
  const std::string uri = "file://" + jar.parent_path().string() + "/Sodium%20Extra.JAR\r\n";
  const json dropped = app.invoke("plugin:window|simulate_file_drop",
                                  {{"uris", uri}, {"x", at["x"]}, {"y", at["y"]}});
  ASSERT_TRUE(dropped.contains("ok")) << dropped.dump();
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-item=\"Sodium Extra.JAR\"]')"),
            true)
      << app.app_log();
  json items = invoke_outside(app, home.path(), "list_profile_items", {{"id", id}, {"category", "mods"}});
  EXPECT_EQ(items, json::parse(R"([{"name":"Sodium Extra.JAR","enabled":true}])"));
  ASSERT_TRUE(gui::save_screenshot(app, "instance-detail"));

  ASSERT_TRUE(gui::click(app, "[data-item=\"Sodium Extra.JAR\"] [data-testid=item-switch]"));
  ASSERT_EQ(gui::wait_for(app,
                          "document.querySelector('[data-item=\"Sodium Extra.JAR\"] "
                          "[data-testid=item-switch]')?.getAttribute('aria-checked') === 'false'"),
            true)
      << app.app_log();
  items = invoke_outside(app, home.path(), "list_profile_items", {{"id", id}, {"category", "mods"}});
  EXPECT_EQ(items, json::parse(R"([{"name":"Sodium Extra.JAR","enabled":false}])"));

  // Back it up from the detail screen, then restore the backup as a new instance: the copy
  // keeps the switched-off mod.
  ASSERT_TRUE(gui::click(app, "[data-testid=open-backups]"));
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=backup-create]')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-create]"));
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=backup-restore]')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-restore]"));
  ASSERT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=backups-dialog]')"), true)
      << app.app_log();
  const json profiles = invoke_outside(app, home.path(), "get_profiles", json::object());
  ASSERT_EQ(profiles.size(), 2u) << profiles.dump();
  const json& restored = profiles[0]["id"] == id ? profiles[1] : profiles[0];
  items = invoke_outside(app, home.path(), "list_profile_items",
                         {{"id", restored["id"]}, {"category", "mods"}});
  EXPECT_EQ(items, json::parse(R"([{"name":"Sodium Extra.JAR","enabled":false}])"));

  // A folder dropped on the mods tab is refused with a warning and adds nothing.
  const std::string folder = "file://" + jar.parent_path().string() + "\r\n";
  app.invoke("plugin:window|simulate_file_drop", {{"uris", folder}, {"x", at["x"]}, {"y", at["y"]}});
  EXPECT_EQ(gui::wait_for(app,
                          "[...document.querySelectorAll('[data-testid=toast]')].some((t) => "
                          "t.textContent.includes('Нет подходящих файлов'))"),
            true);
}

}  // namespace
