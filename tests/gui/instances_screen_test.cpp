// The instances screen in the real program: a Fabric instance created from the create view
// against loopback version and loader services, a mod dropped onto the window from outside and
// switched off, a backup made and restored from the detail; the folders are checked outside the
// window; an instance opened from the play screen's recent card and from the title bar's pill
// shows its own page, in English and German. Screenshots of the create view, the list and the
// detail go to the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/fabric_services_fake.hpp"
#include "fakes/game_version_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using gui::invoke_outside;
using gui::LauncherUnderTest;
using nlohmann::json;

const std::string GAME = "1.20.1";
const std::string CLIENT = "client bytes of 1.20.1";
const std::string TOOL = "library bytes of the tool";
const std::string LOADER_JAR = "fabric loader 0.15.0";
const std::string MAPPINGS = "intermediary of 1.20.1";

// The create view: Fabric, the game version from the manifest, the older of two stable loaders
// (the page picks the newer by itself), then the create button; `record` becomes the new
// instance's record as read outside the window.
void create_fabric_instance(LauncherUnderTest& app, json& record) {
  const std::string loader_button = "document.querySelector('[data-testid=create-loader-version]')";
  ASSERT_TRUE(gui::press(app, "[data-testid=open-create]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=loader-fabric]")) << app.app_log();
  ASSERT_TRUE(gui::choose_option(app, "create-game-version", GAME)) << app.app_log();
  ASSERT_EQ(gui::wait_for(app, loader_button + "?.textContent.includes('0.16.0')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::choose_option(app, "create-loader-version", "0.15.0")) << app.app_log();
  ASSERT_EQ(gui::wait_for(app, loader_button + "?.textContent.includes('0.15.0')"), true);
  EXPECT_EQ(gui::wait_for(app, "document.querySelector('[data-testid=create-name]')?.value"),
            "Fabric 1.20");
  ASSERT_TRUE(gui::save_screenshot(app, "instances-create"));
  ASSERT_TRUE(gui::click(app, "[data-testid=create-submit]"));
  ASSERT_EQ(gui::wait_for(app, gui::toast_with("Сборка создана.")), true) << app.app_log();
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=detail-view]')"), true);
  const json profiles = invoke_outside(app, "get_profiles");
  ASSERT_EQ(profiles.size(), 1u) << profiles.dump();
  record = profiles[0];
}

TEST(InstancesScreen, CreateFabricThenDropAModSwitchItOffBackItUpAndRestoreIt) {
  fakes::GameVersionFake versions(GAME, CLIENT, TOOL);
  fakes::FabricServicesFake fabric(versions.server, GAME);
  fabric.list_loaders({{"0.15.0", true}, {"0.16.0", true}, {"0.16.1-beta", false}});
  fabric.serve_loader("0.15.0", LOADER_JAR, MAPPINGS);
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}}.dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Alex"}}.dump());
  const fs::path jar = home.path() / "Downloads" / "Sodium Extra.JAR";
  fakes::write_file(jar, "PK not really a jar");
  LauncherUnderTest app(home.path());

  // The tab's button, not its wrapper: a script click on the wrapper reaches no handler.
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=tab-modpacks]')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));
  json record;
  ASSERT_NO_FATAL_FAILURE(create_fabric_instance(app, record));
  const std::string id = record.value("id", "");

  // The record, the installed versions and the downloaded files, read outside the window.
  EXPECT_EQ(record.value("name", json()), "Fabric 1.20");
  EXPECT_EQ(record.value("loader", json()), "fabric");
  EXPECT_EQ(record.value("loader_version", json()), "0.15.0");
  EXPECT_EQ(record.value("game_version", json()), GAME);
  const json installed = invoke_outside(app, "list_installed_versions");
  EXPECT_EQ(installed, json::array({GAME, fabric.profile_id("0.15.0")}));
  const json root = invoke_outside(app, "get_game_root_dir");
  ASSERT_TRUE(root.is_string()) << root.dump();
  const fs::path game_root = root.get<std::string>();
  const fs::path libraries = game_root / "libraries";
  EXPECT_EQ(fakes::read_file(game_root / (GAME + ".jar")), CLIENT);
  EXPECT_EQ(fakes::read_file(libraries / fakes::GameVersionFake::LIBRARY_PATH), TOOL);
  EXPECT_EQ(fakes::read_file(libraries / fabric.loader_jar_path("0.15.0")), LOADER_JAR);
  EXPECT_EQ(fakes::read_file(libraries / fabric.intermediary_jar_path()), MAPPINGS);
  EXPECT_TRUE(fs::is_regular_file(game_root / "versions" / GAME / (GAME + ".json")));
  const json saved = json::parse(
      fakes::read_file(game_root / "versions" / fabric.profile_id("0.15.0") / "profile.json"),
      nullptr, false);
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved.value("inheritsFrom", json()), GAME);
  EXPECT_EQ(saved.value("libraries", json::array()).size(), 2u) << saved.dump();

  // The new instance is open in its detail.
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
  json items = invoke_outside(app, "list_profile_items", {{"id", id}, {"category", "mods"}});
  EXPECT_EQ(items, json::parse(R"([{"name":"Sodium Extra.JAR","enabled":true}])"));
  ASSERT_TRUE(gui::save_screenshot(app, "instance-detail"));

  ASSERT_TRUE(gui::click(app, "[data-item=\"Sodium Extra.JAR\"] [data-testid=item-switch]"));
  ASSERT_EQ(gui::wait_for(app,
                          "document.querySelector('[data-item=\"Sodium Extra.JAR\"] "
                          "[data-testid=item-switch]')?.getAttribute('aria-checked') === 'false'"),
            true)
      << app.app_log();
  items = invoke_outside(app, "list_profile_items", {{"id", id}, {"category", "mods"}});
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
  const json profiles = invoke_outside(app, "get_profiles", json::object());
  ASSERT_EQ(profiles.size(), 2u) << profiles.dump();
  const json& restored = profiles[0]["id"] == id ? profiles[1] : profiles[0];
  items = invoke_outside(app, "list_profile_items", {{"id", restored["id"]}, {"category", "mods"}});
  EXPECT_EQ(items, json::parse(R"([{"name":"Sodium Extra.JAR","enabled":false}])"));

  // A folder dropped on the mods tab is refused with a warning and adds nothing.
  const std::string folder = "file://" + jar.parent_path().string() + "\r\n";
  app.invoke("plugin:window|simulate_file_drop",
             {{"uris", folder}, {"x", at["x"]}, {"y", at["y"]}});
  EXPECT_EQ(gui::wait_for(app, gui::toast_with("Нет подходящих файлов")), true);

  ASSERT_TRUE(gui::click(app, "[data-testid=back-to-list]"));
  ASSERT_EQ(gui::wait_for(app, "document.querySelectorAll('[data-card]').length === 2"), true)
      << app.app_log();
  ASSERT_TRUE(gui::save_screenshot(app, "instances-list"));
}

class OpeningAnInstance : public testing::TestWithParam<std::string> {};

// Opened from outside the instances screen, an instance shows its own page, not the list: by a
// double-click on its recent card, and by its title bar's pill also while the list is shown.
TEST_P(OpeningAnInstance, ShowsItsPageFromTheRecentCardAndThePill) {
  const std::string& language = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language);
  gui::add_fabric_instance(home.launcher_dir(), "mod bytes");
  LauncherUnderTest app(home.path());
  const std::string page = "document.querySelector('[data-testid=screen-modpacks]')?.dataset.view";
  const std::string shown = page +
                            " === 'manage' && document.querySelector("
                            "'[data-testid=detail-view]')?.textContent.includes('Fabric"
                            " Evenings')";
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=recent-card]')"), true)
      << app.app_log();
  ASSERT_EQ(app.run_async("document.querySelector('[data-testid=recent-card]').dispatchEvent(new"
                          " MouseEvent('dblclick', { bubbles: true })); done(true);"),
            true);
  EXPECT_EQ(gui::wait_for(app, shown), true) << gui::wait_for(app, page);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "instances-" + language + "-opened-from-recent"));

  ASSERT_TRUE(gui::click(app, "[data-testid=back-to-list]"));
  ASSERT_EQ(gui::wait_for(app, page + " === 'list'"), true);
  ASSERT_TRUE(gui::press(app, "[data-testid=instance-pill-open]"));
  EXPECT_EQ(gui::wait_for(app, shown), true) << gui::wait_for(app, page);
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-play]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=instance-pill-open]"));
  EXPECT_EQ(gui::wait_for(app, shown), true) << gui::wait_for(app, page);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "instances-" + language + "-opened-from-pill"));
}

INSTANTIATE_TEST_SUITE_P(Languages, OpeningAnInstance, testing::Values("en", "de"),
                         [](const auto& info) { return info.param; });

}  // namespace
