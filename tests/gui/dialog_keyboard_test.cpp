// The dialogs of an instance with the keyboard alone, in the real window, in Russian and English
// at 1280 × 720 and 960 × 600: each one (the instance's information, the export, the backups,
// the delete confirmation) takes the focus when it opens, keeps Tab and Shift+Tab among its own
// controls, and on Escape closes and gives the focus back to what opened it; Escape also closes
// the title bar's account menu. An instance card is reached with Tab, opens its menu on
// Shift+F10 and the instance on Enter, and the delete confirmation chosen from that menu gives the
// focus back to the card; the account removal's confirmation gives it back to its button.
// Screenshots of each open dialog go to the build folder as keys-<language>-<size>-<dialog>.png.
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
  const char* grid_layout;  // the list's last toolbar button
  const char* remove_account;
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru", "Информация о сборке", "Удалить сборку", "Сетка",
                              "Удалить из лаунчера"};
const LanguageCase ENGLISH = {"en", "Profile information", "Delete profile", "Grid",
                              "Remove from launcher"};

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

    // The account removal's confirmation, opened with Enter on its button and closed with Escape.
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-accounts]"));
    const std::string remove = gui::query("[data-testid=remove-account]");
    ASSERT_TRUE(seen(app, remove));
    app.run_async(remove + ".focus(); done(true)");
    ASSERT_TRUE(app.press_keys({gui::keys::enter}));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[role=dialog]')"));
    ASSERT_TRUE(focus_in_dialog(app)) << "the removal took no focus: " << focused(app);
    ASSERT_NO_FATAL_FAILURE(shot("remove-account"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')"));
    EXPECT_TRUE(seen(app, "document.activeElement === " + remove))
        << "the removal gave the focus to " << focused(app);
    // And opened with the mouse, whose press on a button the webview does not turn into focus.
    const json at = app.run_async("const r = " + remove +
                                  ".getBoundingClientRect(); done([Math.round(r.x + r.width / 2),"
                                  " Math.round(r.y + r.height / 2)])");
    ASSERT_TRUE(at.is_array()) << at.dump();
    ASSERT_TRUE(
        app.drag(at[0].get<int>(), at[1].get<int>(), at[0].get<int>(), at[1].get<int>(), 1));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[role=dialog]')"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')"));
    EXPECT_TRUE(seen(app, "document.activeElement === " + remove))
        << "the removal opened by a click gave the focus to " << focused(app);
    ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));

    // The instance card with the keyboard alone: Tab from the list's toolbar reaches it, Shift+F10
    // opens its menu with the focus on the first item, and Up goes round to the delete.
    ASSERT_TRUE(seen(app, "document.querySelector('[data-testid=back-to-list]')?.click() ?? true"));
    const std::string card = gui::query("[data-testid=card-fab]");
    const std::string grid = gui::query(
        "[data-testid=instance-list] button[aria-label=" + json(language.grid_layout).dump() + "]");
    ASSERT_TRUE(seen(app, card));
    app.run_async(grid + ".focus(); done(true)");
    ASSERT_TRUE(app.press_keys({gui::keys::tab}));
    ASSERT_TRUE(seen(app, "document.activeElement === " + card)) << "Tab went to " << focused(app);
    ASSERT_TRUE(app.press_keys({gui::keys::f10}, true));
    ASSERT_TRUE(
        seen(app, "document.activeElement === " + gui::query("[role=menu] [role=menuitem]")))
        << "the menu took no focus: " << focused(app);
    ASSERT_NO_FATAL_FAILURE(shot("card-menu"));
    ASSERT_TRUE(app.press_keys({gui::keys::arrow_up, gui::keys::arrow_up}));
    ASSERT_TRUE(seen(
        app, "document.activeElement?.textContent.trim() === " + json(language.delete_item).dump()))
        << focused(app);

    // The delete confirmation from that menu: the focus starts on its harmless choice, Escape
    // deletes nothing and gives the focus back to the card.
    ASSERT_TRUE(app.press_keys({gui::keys::enter}));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=confirm-delete]')"));
    ASSERT_TRUE(focus_in_dialog(app)) << "the confirmation took no focus: " << focused(app);
    EXPECT_TRUE(seen(
        app, "document.activeElement === document.querySelector('[data-testid=cancel-delete]')"))
        << focused(app);
    ASSERT_NO_FATAL_FAILURE(shot("delete"));
    ASSERT_NO_FATAL_FAILURE(tab_around(app, "delete"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')"));
    EXPECT_TRUE(seen(app, "document.activeElement === " + card))
        << "the confirmation gave the focus to " << focused(app);

    // Escape closes the card's menu and leaves the focus on the card; Enter opens the instance.
    ASSERT_TRUE(app.press_keys({gui::keys::f10}, true));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[role=menu]')"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    ASSERT_TRUE(seen(app, "!document.querySelector('[role=menu]')"));
    EXPECT_TRUE(seen(app, "document.activeElement === " + card)) << focused(app);
    ASSERT_TRUE(app.press_keys({gui::keys::enter}));
    EXPECT_TRUE(seen(app, "!!document.querySelector('[data-testid=detail-view]')"));
    ASSERT_TRUE(gui::click(app, "[data-testid=back-to-list]"));

    // The account menu closes on Escape, as the notification panel does; the removal asked from
    // it gives the focus back to its button in the menu, which stays open.
    ASSERT_TRUE(gui::click(app, "[data-testid=account-switcher]"));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=account-menu]')"));
    const std::string menu_remove = gui::query("[data-testid=account-menu] button[aria-label=" +
                                               json(language.remove_account).dump() + "]");
    ASSERT_TRUE(seen(app, menu_remove));
    app.run_async(menu_remove + ".focus(); done(true)");
    ASSERT_TRUE(app.press_keys({gui::keys::enter}));
    ASSERT_TRUE(seen(app, "!!document.querySelector('[role=dialog]')"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')"));
    EXPECT_TRUE(seen(app, "document.activeElement === " + menu_remove))
        << "the menu's removal gave the focus to " << focused(app);
    ASSERT_NO_FATAL_FAILURE(shot("account-menu"));
    ASSERT_TRUE(app.press_keys({gui::keys::escape}));
    EXPECT_TRUE(seen(app, "!document.querySelector('[data-testid=account-menu]')"));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogKeyboard, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace dialog_keyboard
