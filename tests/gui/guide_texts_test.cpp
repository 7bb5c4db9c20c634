// The texts of the first start that send the user to a control name it as the window shows it,
// in the real window, in Russian and English at 1280 × 720 and 960 × 600: the onboarding's hint
// when no instance was found names its scan button and the instances tab's import, and the
// tour's Minecraft-account step names the accounts tab by its label in the sidebar. Screenshots
// go to the build folder as guide-<language>-<size>-<what>.png.
#include <gtest/gtest.h>

#include <string>

#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace guide_texts {
namespace {

using gui::LauncherUnderTest;
using gui::press_id;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* later_import;  // where the hint says an import can be made later
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru", "«Сборки» → «Импорт»"};
const LanguageCase ENGLISH = {"en", "Modpacks → Import"};

// Photographs what shows at both sizes, ending at the first.
void shoot_both(LauncherUnderTest& app, const std::string& language, const std::string& what) {
  for (const auto& [width, height] : {std::pair{960, 600}, std::pair{1280, 720}}) {
    ASSERT_TRUE(gui::resize_window(app, width, height));
    ASSERT_TRUE(gui::save_settled_screenshot(app, "guide-" + language + "-" +
                                                      std::to_string(width) + "x" +
                                                      std::to_string(height) + "-" + what));
  }
}

class GuideTexts : public testing::TestWithParam<LanguageCase> {};

TEST_P(GuideTexts, OnboardingAndTourTextsNameTheControlsAsShown) {
  const LanguageCase language = GetParam();
  fakes::IsolatedHome home;
  fakes::write_file(
      home.launcher_dir() / "settings.json",
      json{{"interface_language", language.code}, {"animations_disabled", true}}.dump());
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});

  press_id(app, "onboarding-start");
  press_id(app, "onboarding-next");
  press_id(app, "onboarding-skip");
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=import-empty]')")) << app.app_log();
  const std::string hint = gui::wait_for(app, gui::text_of("import-empty")).get<std::string>();
  const std::string scan =
      gui::wait_for(app, gui::text_of("import-scan") + "?.trim()").get<std::string>();
  EXPECT_NE(hint.find(scan), std::string::npos) << hint << "\nnames no button " << scan;
  EXPECT_NE(hint.find(language.later_import), std::string::npos) << hint;
  ASSERT_NO_FATAL_FAILURE(shoot_both(app, language.code, "import-hint"));

  press_id(app, "import-next");
  press_id(app, "onboarding-finish");
  for (const char* step :
       {"welcome", "sidebar", "launch-controls", "profiles", "settings", "mods", "modpacks"}) {
    ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=product-tour][data-step=" +
                              std::string(step) + "]')"))
        << step << "\n"
        << app.app_log();
    press_id(app, "tour-next");
  }
  ASSERT_TRUE(seen(app,
                   "!!document.querySelector('[data-testid=product-tour][data-step=mc-account]"
                   "[data-positioned=true]')"));
  const std::string body = gui::wait_for(app, gui::text_of("tour-card")).get<std::string>();
  const std::string tab =
      gui::wait_for(app,
                    "document.querySelector('[data-testid=tab-accounts]')?.getAttribute("
                    "'aria-label')")
          .get<std::string>();
  EXPECT_NE(body.find(tab), std::string::npos) << body << "\nnames no tab " << tab;
  ASSERT_NO_FATAL_FAILURE(shoot_both(app, language.code, "tour-account"));
}

INSTANTIATE_TEST_SUITE_P(Languages, GuideTexts, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace guide_texts
