// Small windows, in the real window, in Russian and English: the play screen keeps its main
// action and its console in the window at 1280 × 720, 960 × 600 and the least size the window
// takes (the banner and then the recent instances give way), also while a version installs, when
// the console says that the install is why it shows; the window goes no smaller than that; the
// instance detail keeps rows of its content list in view at 960 × 600; and Settings → Java has
// one scroll bar, its buttons in view. Screenshots go to the build folder as
// small-<language>-<what>-<width>.png.
#include <gtest/gtest.h>

#include <string>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace small_windows {
namespace {

using gui::LauncherUnderTest;
using gui::query;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* setting_hint;  // the console's hint while the setting shows it
  const char* install_hint;  // and while a version installs
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {
    "ru", "Показана, потому что включена «Консоль при запуске» (Настройки → Игра).",
    "Показана, пока ставится версия"};
const LanguageCase ENGLISH = {"en",
                              "Shown because “Show console on game start” is on (Settings → Game).",
                              "Shown while a version installs"};

// The least size of the window.
constexpr int LEAST_WIDTH = 640;
constexpr int LEAST_HEIGHT = 480;

struct Size {
  int width;
  int height;
};
const Size SIZES[] = {{1280, 720}, {960, 600}, {LEAST_WIDTH, LEAST_HEIGHT}};

void shot(LauncherUnderTest& app, const std::string& language, const std::string& what, int width) {
  ASSERT_TRUE(gui::save_settled_screenshot(
      app, "small-" + language + "-" + what + "-" + std::to_string(width)));
}

// "ok" once each element of `selectors` is drawn whole in the part of the screen's scrolling
// area that the window shows (nothing of it scrolled away), else what is not.
std::string in_window(const std::vector<std::string>& selectors) {
  std::string list = json(selectors).dump();
  return "(() => { const a = document.querySelector('[data-testid=main-content]')"
         ".getBoundingClientRect(); for (const s of " +
         list +
         ") { const e = document.querySelector(s); if (!e || e.getClientRects().length === 0)"
         " return s + ' missing'; const r = e.getBoundingClientRect(); if (r.top < a.top - 0.5"
         " || r.left < a.left - 0.5 || r.bottom > a.bottom + 0.5 || r.right > a.right + 0.5 ||"
         " a.bottom > innerHeight + 0.5) return s + ' at ' + [r.left, r.top, r.right,"
         " r.bottom].map(Math.round) + ' in ' + [a.left, a.top, a.right, a.bottom]"
         ".map(Math.round); } return 'ok'; })()";
}

void expect_in_window(LauncherUnderTest& app, const std::vector<std::string>& selectors) {
  EXPECT_EQ(gui::wait_for(app, in_window(selectors) + " === 'ok'"), true)
      << gui::wait_for(app, in_window(selectors));
}

class SmallWindows : public testing::TestWithParam<LanguageCase> {};

TEST_P(SmallWindows, PlayKeepsItsMainActionAndConsoleInTheWindowDownToItsLeastSize) {
  const LanguageCase& lang = GetParam();
  gui::VersionServices services("not a jar", std::chrono::milliseconds(0));
  // The client's download stops halfway: the install runs as long as the test looks at it.
  services.server.on_get("/client.jar", {fakes::Reply::stalled("not a jar", 4)});
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), lang.code);
  json settings = json::parse(fakes::read_file(home.launcher_dir() / "settings.json"));
  settings["show_console_on_launch"] = true;
  fakes::write_file(home.launcher_dir() / "settings.json", settings.dump());
  gui::add_fabric_instance(home.launcher_dir(), "mod bytes");
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=primary-action][data-state=missing]")))
      << app.app_log();
  const std::string hint = gui::text_of("console-hint");

  for (const Size& size : SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(gui::resize_window(app, size.width, size.height));
    expect_in_window(app, {"[data-testid=primary-action]", "[data-testid=console]"});
    EXPECT_EQ(gui::wait_for(app, hint), lang.setting_hint);
    ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "play", size.width));
  }
  // Asked for less, the window keeps its least size (the driver answers with the size it took,
  // which is not the one asked for).
  app.set_window_size(LEAST_WIDTH - 80, LEAST_HEIGHT - 80);
  EXPECT_TRUE(seen(app, "innerWidth === " + std::to_string(LEAST_WIDTH) +
                            " && innerHeight === " + std::to_string(LEAST_HEIGHT)))
      << app.run_async("done([innerWidth, innerHeight])");

  // An install: its controls and its console stay in view, and the console says why it shows.
  ASSERT_TRUE(gui::resize_window(app, 1280, 720));
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=install-controls]")));
  for (const Size& size : SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(gui::resize_window(app, size.width, size.height));
    expect_in_window(app, {"[data-testid=install-controls]", "[data-testid=console]"});
    EXPECT_TRUE(seen(app, hint + "?.startsWith(" + json(lang.install_hint).dump() + ")"))
        << gui::wait_for(app, hint);
    ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "install", size.width));
  }
}

TEST_P(SmallWindows, TheInstanceDetailListAndJavaSettingsStayUsableInASmallWindow) {
  const LanguageCase& lang = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), lang.code);
  gui::add_fabric_instance(home.launcher_dir(), "mod bytes");
  LauncherUnderTest app(home.path(), {.window_width = 960, .window_height = 600});

  // The instance detail at 960 × 600: the console under the list leaves four rows of it in view.
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]")) << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=card-fab]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=item-area] [data-item]")));
  const std::string rows_in_view =
      "(() => { const area = " + query("[data-testid=item-area]") +
      "; const row = " + query("[data-testid=item-area] [data-item]") +
      "; return Math.floor((area.clientHeight + 8) / (row.offsetHeight + 8)); })()";
  EXPECT_TRUE(seen(app, rows_in_view + " >= 4")) << gui::wait_for(app, rows_in_view);
  ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "instance-detail", 960));
  ASSERT_TRUE(gui::resize_window(app, 1280, 720));
  ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "instance-detail", 1280));

  // Settings → Java with its own arguments on: one scroll bar, the screen's, and the buttons in
  // view at its top and at its end.
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-settings]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=settings-tabs] [data-tab-id=game]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=settings-subtabs] [data-tab-id=java]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=java-custom-args]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=java-memory]")));
  const std::string scrollers =
      "[...document.querySelectorAll('[data-testid=screen-settings] *')].filter((e) =>"
      " ['auto', 'scroll'].includes(getComputedStyle(e).overflowY) && e.scrollHeight >"
      " e.clientHeight + 1).length";
  const std::string save_pressable =
      "(() => { const b = " + query("[data-testid=java-save]") +
      "; const r = b.getBoundingClientRect(); return r.bottom <= innerHeight &&"
      " b.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));"
      " })()";
  const std::string scroll_to =
      "const area = [...document.querySelectorAll('[data-testid=screen-settings] *')].find((e)"
      " => ['auto', 'scroll'].includes(getComputedStyle(e).overflowY) && e.scrollHeight >"
      " e.clientHeight + 1); area.scrollTop = ";
  for (const auto& [width, height] : {std::pair{960, 600}, std::pair{1280, 720}}) {
    SCOPED_TRACE(std::to_string(width));
    ASSERT_TRUE(gui::resize_window(app, width, height));
    EXPECT_EQ(gui::wait_for(app, scrollers + " === 1"), true) << gui::wait_for(app, scrollers);
    ASSERT_EQ(app.run_async(scroll_to + "0; done(true)"), true);
    EXPECT_TRUE(seen(app, save_pressable));
    ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "java-top", width));
    ASSERT_EQ(app.run_async(scroll_to + "area.scrollHeight; done(true)"), true);
    EXPECT_TRUE(seen(app, save_pressable));
    ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "java-end", width));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallWindows, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace small_windows
