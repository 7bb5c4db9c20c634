// The main road in the real program: pick a version on the play screen, install it from
// loopback version services with progress, play the small Java test game, watch its console
// (embedded and in the console window), stop it, see an exit classified, and use the account
// menu. Screenshots of each state go to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "services/game/launcher/fake_game.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

void screenshot_step(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_screenshot(app, name)) << name;
}

using gui::wait_for;

void click_step(LauncherUnderTest& app, const std::string& selector) {
  ASSERT_TRUE(gui::click(app, selector)) << selector;
}

const std::string PRIMARY = "document.querySelector('[data-testid=primary-action]')";

// A launcher home with the console on, an offline account, and a Java 8 runtime slot that
// hands over to the machine's JDK (the test version names no Java).
void prepare_home(const fakes::IsolatedHome& home, const std::string& mode) {
  const fs::path data = home.launcher_dir();
  fakes::write_file(data / "settings.json",
                    json{{"show_console_on_launch", true}, {"onboarding_completed", true}}.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
  gui::add_java8_runtime_slot(data);
  fakes::write_file(data / "game" / "fake-game-mode.txt", mode);
}

TEST(MainRoad, InstallPlayConsoleStopAndExit) {
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  // The client's download is slowed so the installing state can be seen.
  gui::VersionServices services(jar, std::chrono::milliseconds(300));
  fakes::IsolatedHome home;
  prepare_home(home, "wait");
  LauncherUnderTest app(home.path());

  // The catalogue came from the loopback manifest and nothing is installed yet.
  ASSERT_EQ(wait_for(app,
                     "document.querySelector('[data-testid=version-picker]')?.textContent"
                     " === '1.0'"),
            true)
      << app.app_log();
  EXPECT_EQ(wait_for(app, PRIMARY + "?.dataset.state === 'missing' && " + PRIMARY + ".textContent"),
            "Установить");
  screenshot_step(app, "play-idle");

  click_step(app, "[data-testid=primary-action]");
  ASSERT_EQ(
      wait_for(
          app,
          "document.querySelector('[data-testid=install-percent]')?.textContent.endsWith('%')"),
      true)
      << app.app_log();
  ASSERT_NE(wait_for(app, "document.querySelector('[data-testid=job]')"), nullptr);
  screenshot_step(app, "play-installing");
  ASSERT_EQ(wait_for(app, PRIMARY + "?.dataset.state === 'installed'"), true) << app.app_log();
  EXPECT_TRUE(fs::exists(home.launcher_dir() / "game" / "versions" / "1.0" / "1.0.json"));
  EXPECT_EQ(wait_for(app, "document.querySelectorAll('[data-testid=job]').length === 0"), true);

  click_step(app, "[data-testid=primary-action]");
  ASSERT_EQ(wait_for(app, PRIMARY + "?.dataset.state === 'running'"), true)
      << "toasts: " << gui::toasts_shown(app) << '\n'
      << app.app_log();
  ASSERT_EQ(wait_for(app,
                     "document.querySelector('[data-testid=console-lines]')?.textContent"
                     ".includes('Fake game ready')"),
            true)
      << app.app_log();
  // The page's filter dropped the game's chatter and kept its standard error line.
  const json console_text =
      app.run_async("done(document.querySelector('[data-testid=console-lines]').textContent)");
  EXPECT_EQ(console_text.get<std::string>().find("chatter"), std::string::npos);
  EXPECT_NE(console_text.get<std::string>().find("a line on standard error"), std::string::npos);
  screenshot_step(app, "play-running");

  // Detaching opens the console window with the game's lines; the embedded console goes away.
  ASSERT_EQ(
      app.run_async("const b = [...document.querySelectorAll('[data-testid=console] button')]"
                    ".find((x) => x.textContent.includes('Открепить')); b?.click(); done(!!b);"),
      true);
  ASSERT_EQ(wait_for(app,
                     "window.__QUARNEL_BRIDGE__.window.allWindowLabels()"
                     ".then((l) => l.includes('game-console'))"),
            true);
  EXPECT_EQ(wait_for(app, "!document.querySelector('[data-testid=console]')"), true);
  const auto main = app.current_window();
  std::string console_window;
  gui::eventually([&] {
    for (const auto& handle : app.window_handles())
      if (handle != main) console_window = handle;
    return !console_window.empty();
  });
  ASSERT_FALSE(console_window.empty());
  app.switch_to_window(console_window);
  EXPECT_EQ(wait_for(app,
                     "document.querySelector('[data-testid=console-lines]')?.textContent"
                     ".includes('Fake game ready')"),
            true);
  screenshot_step(app, "console-window");
  // Re-attaching from the console window closes it and brings the console back into "main".
  // The click waits a turn so the answer leaves the window before the window closes.
  ASSERT_EQ(
      app.run_async("const el = document.querySelector(\"[data-testid=console-root] "
                    "button[title='Прикрепить']\"); if (el) setTimeout(() => el.click(), 200);"
                    " done(!!el);"),
      true);
  app.switch_to_window(main);
  EXPECT_NE(wait_for(app, "document.querySelector('[data-testid=console]')"), nullptr);

  click_step(app, "[data-testid=primary-action]");
  EXPECT_EQ(
      wait_for(app, PRIMARY +
                        "?.dataset.state === 'installed' && "
                        "document.querySelector('[data-testid=console-status]').dataset.status"),
      "stopped");

  // A second run ends by itself with a failure code, which the page reports.
  fakes::write_file(home.launcher_dir() / "game" / "fake-game-mode.txt", "exit 3");
  click_step(app, "[data-testid=primary-action]");
  // The page's toasts are the program's own answer when the launch was refused.
  EXPECT_EQ(wait_for(app, gui::toast_with("(код 3)")), true)
      << "toasts: " << gui::toasts_shown(app) << '\n'
      << app.app_log();
  EXPECT_EQ(wait_for(app, PRIMARY + "?.dataset.state === 'installed'"), true);
}

TEST(MainRoad, AccountMenuAndWebGL) {
  fakes::IsolatedHome home;
  prepare_home(home, "exit 0");
  LauncherUnderTest app(home.path());
  ASSERT_NE(wait_for(app, "document.querySelector('[data-testid=console]')"), nullptr)
      << app.app_log();

  click_step(app, "[data-testid=account-switcher]");
  ASSERT_EQ(
      wait_for(
          app,
          "document.querySelector('[data-testid=account-menu]')?.textContent.includes('Аккаунты')"),
      true);
  screenshot_step(app, "account-menu");
  click_step(app, "[data-testid=account-switcher]");

  // The skin viewer of a later screen needs WebGL; the webview settings keep it available.
  EXPECT_EQ(app.run_async("done(!!document.createElement('canvas').getContext('webgl'))"), true);
}

}  // namespace
