// A game that ends right after its start, in the real window, in Russian and English, with the
// console setting off: the notice says that the console shows why, and the play screen's console
// opens with the game's last lines and a hint that says why it opened. Screenshots at 1280 × 720
// and 960 × 600 go to the build folder as early-exit-<language>-<width>.png.
#include <gtest/gtest.h>

#include <string>

#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "services/game/launcher/fake_game.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace early_exit {
namespace {

using gui::LauncherUnderTest;
using gui::seen;

struct LanguageCase {
  const char* code;
  const char* notice;  // the notice of a game that ended at once with code 3
  const char* hint;    // the console's hint once that notice opened it
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {
    "ru", "Игра завершилась сразу после запуска (код 3). Почему — смотрите в консоли.",
    "Открыта, чтобы показать, почему игра завершилась; в остальное время — по настройке «Консоль "
    "при запуске» (Настройки → Игра)."};
const LanguageCase ENGLISH = {
    "en", "The game exited right after launch (code 3). The console shows why.",
    "Opened to show why the game ended; otherwise “Show console on game start” (Settings → Game) "
    "decides."};

class EarlyExit : public testing::TestWithParam<LanguageCase> {};

TEST_P(EarlyExit, TheNoticeOpensThePlayScreensConsoleAndSaysWhy) {
  const LanguageCase& lang = GetParam();
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  gui::VersionServices services(jar, std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), lang.code);
  gui::add_java8_runtime_slot(home.launcher_dir());
  ASSERT_FALSE(
      gui::add_selected_test_game("Short run", services.server.url("/v.json"), "exit 3").empty());
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});

  // The setting is off: nothing of the console shows before the launch.
  ASSERT_TRUE(seen(app,
                   "!!document.querySelector('[data-testid=primary-action]"
                   "[data-state=installed]')"))
      << app.app_log();
  EXPECT_TRUE(seen(app, "!document.querySelector('[data-testid=console]')"));
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  EXPECT_TRUE(seen(app, gui::toast_with(lang.notice))) << gui::toasts_shown(app) << '\n'
                                                       << app.app_log();
  EXPECT_EQ(gui::wait_for(app, gui::text_of("console-hint")), lang.hint);
  EXPECT_TRUE(seen(app, gui::text_of("console-lines") + "?.includes('a line on standard error')"))
      << gui::wait_for(app, gui::text_of("console-lines"));
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{960, 600}}) {
    ASSERT_TRUE(gui::resize_window(app, width, height));
    ASSERT_TRUE(gui::save_settled_screenshot(
        app, "early-exit-" + std::string(lang.code) + "-" + std::to_string(width)));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, EarlyExit, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace early_exit
