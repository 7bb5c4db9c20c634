// The dialogs of an instance with the keyboard alone, in the real window, in Russian and English
// at 1280 × 720 and 960 × 600: each one (the instance's information, the export, the backups,
// the delete confirmation) takes the focus when it opens, keeps Tab and Shift+Tab among its own
// controls, and on Escape closes and gives the focus back to what opened it; Escape also closes
// the title bar's account menu. Screenshots of each open dialog go to the build folder as
// keys-<language>-<size>-<dialog>.png.
#include <gtest/gtest.h>

#include <string>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace dialog_keyboard {
namespace {

using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* info_title;   // the detail's information button
  const char* delete_item;  // the instance menu's delete
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru", "Информация о сборке", "Удалить сборку"};
const LanguageCase ENGLISH = {"en", "Profile information", "Delete profile"};

const std::string TOP_DIALOG = "[...document.querySelectorAll('[role=dialog]')].pop()";

// Whether the focus is on a control of the topmost dialog, now.
bool focus_in_dialog(LauncherUnderTest& app) {
  return app.run_async("const d = " + TOP_DIALOG +
                       "; done(!!d && d.contains(document.activeElement) &&"
                       " document.activeElement !== d)") == true;
}

std::string focused(LauncherUnderTest& app) {
  return app
      .run_async(
          "const e = document.activeElement; done(e ? e.tagName + ' ' + (e.getAttribute("
          "'data-testid') || e.getAttribute('aria-label') || e.textContent.trim().slice(0, 40))"
          " : 'none')")
      .dump();
}

// Eight presses of Tab, then eight of Shift+Tab: every one leaves the focus inside the dialog,
// and going back as far as forward ends where it began.
void tab_around(LauncherUnderTest& app, const std::string& what) {
  ASSERT_TRUE(app.run_async("window.__start = document.activeElement; done(true)") == true);
  for (bool back : {false, true})
    for (int i = 1; i <= 8; ++i) {
      ASSERT_TRUE(app.press_keys({gui::keys::tab}, back));
      ASSERT_TRUE(focus_in_dialog(app)) << what << ": " << (back ? "Shift+Tab " : "Tab ") << i
                                        << " left the dialog for " << focused(app);
    }
  EXPECT_TRUE(app.run_async("done(document.activeElement === window.__start)") == true)
      << what << ": back on " << focused(app);
}

class DialogKeyboard : public testing::TestWithParam<LanguageCase> {};

TEST_P(DialogKeyboard, DialogsHoldTheFocusAndGiveItBackAndEscapeClosesTheAccountMenu) {
  const LanguageCase language = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language.code);
  gui::add_fabric_instance(home.launcher_dir(), "mod bytes");
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=tab-modpacks]')")) << app.app_log();

  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{960, 600}}) {
    ASSERT_TRUE(gui::resize_window(app, width, height)) << width << "x" << height;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const auto shot = [&](const std::string& what) {
      ASSERT_TRUE(gui::save_settled_screenshot(
          app, "keys-" + std::string(language.code) + "-" + size + "-" + what));
    };
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));
    ASSERT_TRUE(gui::click(app, "[data-testid=card-fab]"));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=detail-view]')"));

    // Each dialog of the detail's header, opened with Enter on its button.
    const std::string info =
        "[data-testid=detail-view] button[title=" + json(language.info_title).dump() + "]";
    for (const auto& [what, opener] : {std::pair<std::string, std::string>{"info", info},
                                       {"export", "[data-testid=open-export]"},
                                       {"backups", "[data-testid=open-backups]"}}) {
      const std::string opener_element = "document.querySelector(" + json(opener).dump() + ")";
      ASSERT_TRUE(seen(app, opener_element)) << what;
      app.run_async(opener_element + ".focus(); done(true)");
      ASSERT_TRUE(app.press_keys({gui::keys::enter}));
      ASSERT_TRUE(seen(app, "!!document.querySelector('[role=dialog]')")) << what;
      ASSERT_TRUE(focus_in_dialog(app)) << what << " took no focus: " << focused(app);
      ASSERT_NO_FATAL_FAILURE(shot(what));
      ASSERT_NO_FATAL_FAILURE(tab_around(app, what));
      ASSERT_TRUE(app.press_keys({gui::keys::escape}));
      ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')")) << what;
      EXPECT_TRUE(seen(app, "document.activeElement === " + opener_element))
          << what << " gave the focus to " << focused(app);
    }

    // The delete confirmation from the instance menu: the focus starts on its harmless choice,
    // and Escape deletes nothing.
    ASSERT_TRUE(gui::click(app, "[data-testid=back-to-list]"));
    ASSERT_TRUE(gui::open_context_menu(app, "[data-testid=card-fab]"));
    ASSERT_TRUE(gui::click_button_text(app, "[role=menu]", language.delete_item));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=confirm-delete]')"));
    ASSERT_TRUE(focus_in_dialog(app)) << "the confirmation took no focus: " << focused(app);
    EXPECT_TRUE(seen(
        app, "document.activeElement === document.querySelector('[data-testid=cancel-delete]')"))
        << focused(app);
    ASSERT_NO_FATAL_FAILURE(shot("delete"));
    ASSERT_NO_FATAL_FAILURE(tab_around(app, "delete"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')"));
    EXPECT_TRUE(seen(app, "!!document.querySelector('[data-testid=card-fab]')"));

    // The account menu closes on Escape, as the notification panel does.
    ASSERT_TRUE(gui::click(app, "[data-testid=account-switcher]"));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=account-menu]')"));
    ASSERT_NO_FATAL_FAILURE(shot("account-menu"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    EXPECT_TRUE(seen(app, "!document.querySelector('[data-testid=account-menu]')"));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogKeyboard, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace dialog_keyboard
