// The instance detail's console while the small Java test game runs in the real program (its
// lines come in while the panel is open, with the console off on the play screen), and the
// interface sounds: a tab switch plays the tab sound, and nothing once the setting turns sounds
// off. The changed screens are shot in the
// four languages into the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "services/game/launcher/fake_game.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

// Every play() of the page's audio elements with what became of it, for a failure's message.
const std::string RECORD_SOUNDS =
    "window.__sounds = [];"
    "const play = HTMLMediaElement.prototype.play;"
    "HTMLMediaElement.prototype.play = function () {"
    "  const entry = { file: decodeURIComponent(this.src.split('/').pop()), state: 'playing',"
    "    duration: 0 };"
    "  window.__sounds.push(entry);"
    "  this.addEventListener('loadedmetadata', () => { entry.duration = this.duration; });"
    "  this.addEventListener('ended', () => { entry.state = 'ended'; });"
    "  this.addEventListener('error', () => {"
    "    entry.state = 'error ' + this.error?.code + ': ' + this.error?.message; });"
    "  return play.call(this).catch((e) => { entry.state = 'refused: ' + e; });"
    "};"
    "done(true);";

void console_sounds_shot(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_settled_screenshot(app, name)) << name;
}

TEST(ConsoleAndSounds, TheDetailsOpenConsoleShowsARunningGameAndTabsSound) {
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  gui::VersionServices services(jar, std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  // The console stays off on the play screen: the default.
  fakes::write_file(data / "settings.json", json{{"onboarding_completed", true}}.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
  gui::add_java8_runtime_slot(data);
  const std::string id =
      gui::add_selected_test_game("Test game", services.server.url("/v.json"), "tick");
  ASSERT_FALSE(id.empty());

  LauncherUnderTest app(home.path());
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-modpacks]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=card-" + id + "]")) << app.app_log();
  ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=manage-console-lines]')"));

  // The panel is open: the running game's lines come in as it writes them.
  ASSERT_TRUE(gui::press(app, "[data-testid=instance-pill-play]")) << app.app_log();
  ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=instance-pill-stop]')"))
      << app.app_log();
  const std::string lines = gui::text_of("manage-console-lines");
  EXPECT_TRUE(gui::seen(app, lines + "?.includes('Fake game ready')")) << app.app_log();
  EXPECT_TRUE(gui::seen(app, lines + "?.includes('Fake game tick 2')")) << app.app_log();
  EXPECT_TRUE(gui::seen(app, "!!document.querySelector('[data-testid=instance-pill-stop]')"))
      << "the game ended before its lines showed";
  console_sounds_shot(app, "instance-detail-running-console");
  ASSERT_TRUE(gui::click(app, "[data-testid=instance-pill-stop]"));
  ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=instance-pill-play]')"));

  // A tab switch plays the tab sound; with sounds off, nothing plays. (Whether it is heard
  // depends on an audio device, which the virtual display has none of; the Chromium test
  // decodes each file and measures it.)
  ASSERT_EQ(app.run_async(RECORD_SOUNDS), true);
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-settings]"));
  EXPECT_TRUE(gui::seen(app, "window.__sounds.some((s) => s.file === 'tab switch.mp3')"))
      << app.run_async("done(JSON.stringify(window.__sounds))").dump();
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-tabs] [data-tab-id=launcher]"));
  ASSERT_TRUE(gui::press(app, "[data-testid='launcher.uiSounds'] button:nth-of-type(2)"));
  ASSERT_TRUE(gui::seen(app, gui::toast_with("Настройки сохранены!")));
  ASSERT_EQ(app.run_async("window.__sounds.length = 0; done(true);"), true);
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-play]"));
  ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=screen-play]')"));
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-settings]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-tabs] [data-tab-id=game]"));
  ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=settings-subtabs]')"));
  EXPECT_EQ(app.run_async("done(window.__sounds.map((s) => s.file))"), json::array());

  // The screens this touches, in each language.
  for (const std::string language : {"ru", "en", "de", "es"}) {
    ASSERT_TRUE(gui::press(app, "[data-testid=settings-tabs] [data-tab-id=launcher]"));
    ASSERT_TRUE(gui::press(app, "[data-testid=language-pills] [data-lang=" + language + "]"));
    ASSERT_TRUE(gui::seen(app, "document.documentElement.lang === '" + language +
                                   "' || document.querySelector('[data-lang=" + language +
                                   "]')?.getAttribute('aria-pressed') === 'true'"));
    console_sounds_shot(app, "sounds-settings-launcher-" + language);
    ASSERT_TRUE(gui::press(app, "[data-testid=settings-tabs] [data-tab-id=game]"));
    console_sounds_shot(app, "settings-game-subtabs-" + language);
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-play]"));
    ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=screen-play]')"));
    console_sounds_shot(app, "play-indicator-pill-" + language);
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));
    ASSERT_TRUE(gui::seen(app,
                          "document.querySelector('[data-testid=manage-console], "
                          "[data-testid=card-" +
                              id + "]')"));
    if (app.run_async("done(!!document.querySelector('[data-testid=manage-console]'))") != true) {
      ASSERT_TRUE(gui::press(app, "[data-testid=card-" + id + "]"));
    }
    ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=manage-console]')"));
    console_sounds_shot(app, "instance-detail-console-" + language);
    ASSERT_TRUE(gui::press(app, "[data-testid=back-to-list]"));
    ASSERT_TRUE(gui::press(app, "[data-testid=open-create]"));
    console_sounds_shot(app, "instances-create-" + language);
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-friends]"));
    ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=friends-gate]')"));
    console_sounds_shot(app, "friends-sign-in-prompt-" + language);
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-settings]"));
  }
}

}  // namespace
