// Another version than the selected instance's, picked on the play screen, in the real window:
// Play asks before that version opens the instance's folder, its cancel plays nothing, and its
// other answer returns the picker to the instance's own version.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

const std::string BUTTON = "document.querySelector('[data-testid=primary-action]')";
const std::string PICKER = "document.querySelector('[data-testid=version-picker]')?.textContent";
const std::string PROMPT = "document.querySelector('[data-testid=other-version-prompt]')";

struct Case {
  const char* language;
  const char* prompt;
};

class OtherVersionWindow : public testing::TestWithParam<Case> {};

TEST_P(OtherVersionWindow, PlayingAnotherVersionInTheSelectedInstanceAsksFirst) {
  const Case& c = GetParam();
  gui::VersionServices services("not a jar", std::chrono::milliseconds(0), {.releases = {"1.1"}});
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  gui::write_onboarded_home(data, c.language);
  gui::add_selected_vanilla_instance(data, {"1.0", "1.1"});
  LauncherUnderTest app(home.path());

  ASSERT_TRUE(seen(app, BUTTON + "?.dataset.state === 'installed' && " + PICKER + " === '1.0'"))
      << app.app_log();
  ASSERT_TRUE(gui::choose_option(app, "version-picker", "1.1"));
  ASSERT_TRUE(seen(app, PICKER + " === '1.1'"));
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  ASSERT_EQ(gui::wait_for(app, PROMPT + "?.textContent"), c.prompt) << app.app_log();
  ASSERT_TRUE(
      gui::save_settled_screenshot(app, std::string("other-version-") + c.language + "-1280"));
  ASSERT_TRUE(app.set_window_size(960, 600));
  ASSERT_TRUE(seen(app, "innerWidth === 960"));
  ASSERT_TRUE(
      gui::save_settled_screenshot(app, std::string("other-version-") + c.language + "-960"));

  // Its cancel plays nothing and keeps the version picked.
  ASSERT_TRUE(gui::click(app, "[data-testid=other-version-cancel]"));
  EXPECT_TRUE(seen(app, "!" + PROMPT));
  EXPECT_EQ(app.invoke("is_game_running_now"), (json{{"ok", false}}));
  EXPECT_EQ(gui::wait_for(app, PICKER), "1.1");

  // Asked again, its other answer picks the instance's own version, still without a launch.
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=other-version-pick]"));
  EXPECT_TRUE(seen(app, "!" + PROMPT + " && " + PICKER + " === '1.0'"));
  EXPECT_EQ(gui::wait_for(app, BUTTON + "?.dataset.state"), "installed");
  EXPECT_EQ(app.invoke("is_game_running_now"), (json{{"ok", false}}));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OtherVersionWindow,
    testing::Values(Case{"ru",
                         "Сборка «Vanilla Days» играется на 1.0. Запустить в её папке 1.1? Её "
                         "миры и настройки откроет другая версия игры."},
                    Case{"en",
                         "The pack “Vanilla Days” plays on 1.0. Launch 1.1 in its folder? Another "
                         "game version will open its worlds and settings."}),
    [](const auto& info) { return std::string(info.param.language); });

}  // namespace
