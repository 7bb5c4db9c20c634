// The settings screens in the real program: install a version from loopback services on the
// versions tab, damage one of its libraries, see the check report it, repair, check clean; save a
// Java setting and read it back through quarnel-invoke; the Java tab's custom-arguments switch
// says its hint once, in English and German. Screenshots of each screen go to the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/game_version_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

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
  ASSERT_TRUE(gui::click_button_text(app, scope, text)) << scope << " " << text;
}

const std::string ROW = "[data-testid=version-row][data-version='1.0']";

TEST(SettingsScreens, InstallCheckRepairAndJavaSettingReadBack) {
  fakes::GameVersionFake services("1.0", "client bytes of the test version",
                                  "library bytes of the tool");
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
  ASSERT_EQ(settings_wait(app, gui::toast_with("Версия 1.0 успешно установлена.")), true)
      << app.app_log();
  const fs::path library =
      home.launcher_dir() / "game" / "libraries" / fakes::GameVersionFake::LIBRARY_PATH;
  ASSERT_TRUE(fs::exists(library)) << library;
  fakes::write_file(library, "damaged");

  // The row gains its check button once the installed list is read again after the install.
  ASSERT_NE(
      settings_wait(app, "document.querySelector(\"" + ROW + " [data-testid=version-check]\")"),
      nullptr)
      << app.app_log();
  settings_click(app, ROW + " [data-testid=version-check]");
  const json prompt =
      settings_wait(app, "document.querySelector('[data-testid=repair-dialog]')?.textContent");
  ASSERT_TRUE(prompt.is_string()) << app.app_log();
  EXPECT_NE(prompt.get<std::string>().find("повреждено 1"), std::string::npos) << prompt;
  settings_screenshot(app, "settings-versions-repair");
  settings_click(app, "[data-testid=repair-confirm]");
  ASSERT_EQ(settings_wait(app, gui::toast_with("Файлы версии 1.0 перезаписаны.")), true)
      << app.app_log();
  EXPECT_EQ(fakes::read_file(library), "library bytes of the tool");
  settings_click(app, ROW + " [data-testid=version-check]");
  EXPECT_EQ(settings_wait(app, gui::toast_with("Файлы версии 1.0 в порядке.")), true)
      << app.app_log();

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
  ASSERT_EQ(settings_wait(app, gui::toast_with("Java‑настройки сохранены.")), true)
      << app.app_log();
  settings_screenshot(app, "settings-java");

  const json answer = gui::invoke_outside(app, "get_java_settings");
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  EXPECT_EQ(answer["prefer_ipv6_network"], true) << answer.dump();
}

struct SwitchHint {
  std::string language;
  std::string hint;  // of the custom-arguments switch, in that language
};
void PrintTo(const SwitchHint& param, std::ostream* out) { *out << param.language; }

class JavaSwitches : public testing::TestWithParam<SwitchHint> {};

// The custom-arguments switch tells what it does in its tooltip, not a second time written under
// its label.
TEST_P(JavaSwitches, CustomArgumentsSayTheirHintOnce) {
  const auto& [language, hint] = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language);
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-settings]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-tabs] [data-tab-id=game]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-subtabs] [data-tab-id=java]"));
  ASSERT_NE(settings_wait(app, "document.querySelector('[data-testid=java-custom-args]')"),
            nullptr);
  EXPECT_EQ(app.run_async("const label = document.querySelector('[data-testid=java-custom-args]')"
                          ".closest('label'); const tip = label.getAttribute('title') ?? '';"
                          " done({ tooltip: tip, written: label.textContent.includes(tip) })"),
            (json{{"tooltip", hint}, {"written", false}}));
  // In the picture: both switches in view, the pointer over the first one and its tooltip.
  ASSERT_EQ(app.run_async("const label = document.querySelector('[data-testid=java-ipv6]')"
                          ".closest('label'); label.scrollIntoView({ block: 'center' });"
                          " requestAnimationFrame(() => { document.querySelector("
                          "'[data-testid=java-custom-args]').closest('label').dispatchEvent(new"
                          " PointerEvent('pointerover', { bubbles: true })); done(true); });"),
            true);
  // The page's tooltip is there, drawn on screen, and says the hint of the switch under the
  // pointer.
  EXPECT_EQ(settings_wait(app,
                          "((tip) => tip && !tip.hidden && tip.getBoundingClientRect().width > 0"
                          " && tip.getAttribute('data-text'))(document.querySelector("
                          "'[data-testid=tooltip]'))"),
            hint);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "settings-" + language + "-java"));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, JavaSwitches,
    testing::Values(
        SwitchHint{"en", "When off, only the launcher's standard arguments are used."},
        SwitchHint{"de", "Ausgeschaltet werden nur die Standardargumente des Launchers genutzt."}),
    [](const auto& info) { return info.param.language; });

}  // namespace

namespace settings_reset {

struct ResetCase {
  std::string language;
  std::string title;     // of the question
  std::string moved;     // a piece of its line on the game folder
  std::string reset;     // the notice after it
  std::string settings;  // the settings tab's name in that language
};
void PrintTo(const ResetCase& param, std::ostream* out) { *out << param.language; }

class SettingsReset : public testing::TestWithParam<ResetCase> {};

const std::string TAB_NAME =
    "document.querySelector('[data-testid=tab-settings]')?.getAttribute('aria-label')";

// The reset asks first and says that the game folder moves back; once confirmed, the window keeps
// its language and the setting says the same, the game data is in the default folder, and a page
// loaded anew shows the launcher, not the onboarding.
TEST_P(SettingsReset, AsksFirstThenKeepsTheLanguageAndTheFinishedOnboarding) {
  const ResetCase& c = GetParam();
  fakes::IsolatedHome home;
  const fs::path custom = home.path() / "games elsewhere";
  fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                {"animations_disabled", true},
                                                                {"interface_language", c.language},
                                                                {"game_directory", custom.string()},
                                                                {"ram_mb", 8192}}
                                                               .dump());
  fakes::write_file(custom / "versions" / "v" / "v.json", "{}");
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-settings]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-tabs] [data-tab-id=launcher]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-reset]"));

  const std::string question = "document.querySelector('[data-testid=settings-reset-question]')";
  const json asked = settings_wait(app, question + "?.textContent");
  ASSERT_TRUE(asked.is_string()) << app.app_log();
  EXPECT_NE(asked.get<std::string>().find(custom.string()), std::string::npos) << asked;
  EXPECT_NE(asked.get<std::string>().find(c.moved), std::string::npos) << asked;
  EXPECT_EQ(settings_wait(app, "document.querySelector('[role=dialog] .ui-title')?.textContent"),
            c.title);
  // Nothing is reset while the question waits.
  EXPECT_EQ(gui::invoke_outside(app, "get_settings")["ram_mb"], 8192);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "settings-reset-" + c.language + "-question"));

  ASSERT_TRUE(gui::press(app, "[data-testid=settings-reset-confirm]"));
  ASSERT_TRUE(gui::seen(app, gui::toast_with(c.reset))) << gui::toasts_shown(app);
  EXPECT_TRUE(gui::seen(app, "document.querySelector('[data-lang=" + c.language +
                                 "]')?.getAttribute('aria-pressed') === 'true'"));
  EXPECT_EQ(settings_wait(app, TAB_NAME), c.settings);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "settings-reset-" + c.language + "-done"));
  // A save of the language, if any, comes after the reset's own: waited for on the disk.
  const fs::path file = home.launcher_dir() / "settings.json";
  EXPECT_TRUE(gui::eventually([&] {
    return json::parse(fakes::read_file(file), nullptr, false).value("interface_language", "") ==
           c.language;
  })) << fakes::read_file(file);
  const json stored = gui::invoke_outside(app, "get_settings");
  EXPECT_EQ(stored["onboarding_completed"], true) << stored.dump();
  EXPECT_EQ(stored["ram_mb"], 4096) << stored.dump();
  EXPECT_TRUE(stored["game_directory"].is_null()) << stored.dump();
  EXPECT_TRUE(fs::exists(home.launcher_dir() / "game" / "versions" / "v" / "v.json"));

  ASSERT_TRUE(gui::reload_page(app)) << app.app_log();
  EXPECT_TRUE(gui::seen(app, TAB_NAME + " === " + json(c.settings).dump())) << app.app_log();
  EXPECT_EQ(settings_wait(app, "!document.querySelector('[data-testid=onboarding]')"), true);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SettingsReset,
    testing::Values(
        ResetCase{"en", "Reset launcher settings?", "are moved to the launcher's data folder",
                  "Launcher settings were reset to defaults.", "Settings"},
        ResetCase{"ru", "Сбросить настройки лаунчера?", "будут перенесены в папку данных лаунчера",
                  "Настройки лаунчера сброшены к значениям по умолчанию.", "Настройки"}),
    [](const auto& info) { return info.param.language; });

}  // namespace settings_reset
