// The settings screens in the real program: install a version from loopback services on the
// versions tab, damage one of its libraries, see the check report it, repair, check clean; save a
// Java setting and read it back through quarnel-invoke. Screenshots of each screen go to the
// build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/child_process.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "infra/sha1.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

const std::string LIBRARY_PATH = "org/example/tool/1.0/tool-1.0.jar";

std::string settings_sha1(const std::string& bytes) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

void settings_screenshot(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_screenshot(app, name)) << name;
}

json settings_wait(LauncherUnderTest& app, const std::string& expression) {
  return gui::wait_for(app, expression);
}

void settings_click(LauncherUnderTest& app, const std::string& selector) {
  ASSERT_TRUE(gui::click(app, selector)) << selector;
}

// Presses the button of `scope` whose text is `text`.
void settings_press(LauncherUnderTest& app, const std::string& scope, const std::string& text) {
  ASSERT_EQ(
      app.run_async("const b = [...document.querySelectorAll(" + json(scope + " button").dump() +
                    ")].find((x) => x.textContent.trim() === " + json(text).dump() +
                    "); b?.click(); done(!!b);"),
      true)
      << scope << " " << text;
}

std::string toast_with(const std::string& text) {
  return "[...document.querySelectorAll('[data-testid=toast]')].some((t) => "
         "t.textContent.includes(" +
         json(text).dump() + "))";
}

// One release with a client jar and one library, served on loopback.
struct SettingsVersionServices {
  fakes::FakeServer server;
  SettingsVersionServices(const std::string& client, const std::string& library) {
    server.on_get("/index.json", {fakes::Reply::ok(json{{"objects", json::object()}}.dump())});
    server.on_get("/client.jar", {fakes::Reply::ok(client)});
    server.on_get("/tool.jar", {fakes::Reply::ok(library)});
    const json version = {{"id", "1.0"},
                          {"mainClass", "fakegame.Main"},
                          {"downloads",
                           {{"client",
                             {{"url", server.url("/client.jar")},
                              {"sha1", settings_sha1(client)},
                              {"size", client.size()}}}}},
                          {"libraries",
                           {{{"name", "org.example:tool:1.0"},
                             {"downloads",
                              {{"artifact",
                                {{"path", LIBRARY_PATH},
                                 {"url", server.url("/tool.jar")},
                                 {"sha1", settings_sha1(library)},
                                 {"size", library.size()}}}}}}}},
                          {"assetIndex", {{"id", "1"}, {"url", server.url("/index.json")}}}};
    server.on_get("/v.json", {fakes::Reply::ok(version.dump(2))});
    const json manifest = {{"latest", {{"release", "1.0"}}},
                           {"versions",
                            {{{"id", "1.0"},
                              {"type", "release"},
                              {"url", server.url("/v.json")},
                              {"releaseTime", "2024-01-01T00:00:00+00:00"}}}}};
    server.on_get("/mc/game/version_manifest_v2.json", {fakes::Reply::ok(manifest.dump())});
    setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
    setenv("QUARNEL_MOJANG_RESOURCES_URL", server.url("/resources").c_str(), 1);
  }
  ~SettingsVersionServices() {
    unsetenv("QUARNEL_MOJANG_META_URL");
    unsetenv("QUARNEL_MOJANG_RESOURCES_URL");
  }
};

const std::string ROW = "[data-testid=version-row][data-version='1.0']";

TEST(SettingsScreens, InstallCheckRepairAndJavaSettingReadBack) {
  SettingsVersionServices services("client bytes of the test version", "library bytes of the tool");
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  LauncherUnderTest app(home.path());
  ASSERT_NE(settings_wait(app, "document.querySelector('[data-tab=settings]')"), nullptr)
      << app.app_log();
  settings_click(app, "[data-testid=tab-settings]");
  ASSERT_NE(settings_wait(app, "document.querySelector('[data-testid=settings-game-general]')"),
            nullptr)
      << app.app_log();
  settings_screenshot(app, "settings-game");

  // Versions tab: install the release, then damage its library.
  settings_press(app, "[data-testid=settings-tabs]", "Версии");
  ASSERT_NE(settings_wait(app, "document.querySelector(\"" + ROW + "\")"), nullptr)
      << app.app_log();
  settings_screenshot(app, "settings-versions");
  settings_click(app, ROW + " [data-testid=version-install]");
  ASSERT_EQ(settings_wait(app, toast_with("Версия 1.0 успешно установлена.")), true)
      << app.app_log();
  const fs::path library = home.launcher_dir() / "game" / "libraries" / LIBRARY_PATH;
  ASSERT_TRUE(fs::exists(library)) << library;
  fakes::write_file(library, "damaged");

  // The row gains its check button once the installed list is read again after the install.
  ASSERT_NE(settings_wait(app, "document.querySelector(\"" + ROW + " [data-testid=version-check]\")"),
            nullptr)
      << app.app_log();
  settings_click(app, ROW + " [data-testid=version-check]");
  const json prompt =
      settings_wait(app, "document.querySelector('[data-testid=repair-dialog]')?.textContent");
  ASSERT_TRUE(prompt.is_string()) << app.app_log();
  EXPECT_NE(prompt.get<std::string>().find("повреждено 1"), std::string::npos) << prompt;
  settings_screenshot(app, "settings-versions-repair");
  settings_click(app, "[data-testid=repair-confirm]");
  ASSERT_EQ(settings_wait(app, toast_with("Файлы версии 1.0 перезаписаны.")), true)
      << app.app_log();
  EXPECT_EQ(fakes::read_file(library), "library bytes of the tool");
  settings_click(app, ROW + " [data-testid=version-check]");
  EXPECT_EQ(settings_wait(app, toast_with("Файлы версии 1.0 в порядке.")), true) << app.app_log();

  // Launcher tab.
  settings_press(app, "[data-testid=settings-tabs]", "Лаунчер");
  ASSERT_NE(
      settings_wait(
          app,
          "document.querySelector('[data-testid=cache-size]')?.textContent.startsWith('Размер')"),
      nullptr);
  settings_screenshot(app, "settings-launcher");

  // Java: prefer IPv6, save, and read it back outside the window.
  settings_press(app, "[data-testid=settings-tabs]", "Игра");
  settings_press(app, "[data-testid=settings-subtabs]", "Java");
  ASSERT_NE(settings_wait(app, "document.querySelector('[data-testid=java-ipv6]')"), nullptr)
      << app.app_log();
  settings_click(app, "[data-testid=java-ipv6]");
  settings_click(app, "[data-testid=java-save]");
  ASSERT_EQ(settings_wait(app, toast_with("Java‑настройки сохранены.")), true) << app.app_log();
  settings_screenshot(app, "settings-java");

  const fs::path invoke = fs::path(QUARNEL_BINARY).parent_path() / "quarnel-invoke";
  const fs::path out = home.path() / "invoke.out";
  {
    gui::ChildProcess tool({invoke.string(), "get_java_settings"}, app.environment(), out.string());
    ASSERT_EQ(tool.wait(), 0) << fakes::read_file(out);
  }
  const std::string text = fakes::read_file(out);
  // The answer is the line with the record; events, if any, are lines of their own.
  const auto at = text.find("{\"use_custom_jvm_args\"");
  ASSERT_NE(at, std::string::npos) << text;
  const json answer = json::parse(text.substr(at, text.find('\n', at) - at));
  EXPECT_EQ(answer["prefer_ipv6_network"], true) << text;
}

}  // namespace
