#pragma once
// Steps the GUI tests take in the page: wait for an expression, click, choose from a drop-down,
// save a screenshot; and one command run outside the window, against the program's home.
#include <nlohmann/json.hpp>
#include <string>

#include "gui/launcher_under_test.hpp"

namespace gui {

// Evaluates `expression` in the page until it is truthy; its value, or null after ~60 s.
nlohmann::json wait_for(LauncherUnderTest& app, const std::string& expression);
// Whether `expression` becomes truthy within wait_for's time.
bool seen(LauncherUnderTest& app, const std::string& expression);
// Waits for the element of `selector` to show and take a click (not disabled: a script's click on
// a disabled button does nothing), then clicks it; false when it never does.
bool click(LauncherUnderTest& app, const std::string& selector);
// The same step, for the tests that read as pressing a button.
bool press(LauncherUnderTest& app, const std::string& selector);
// Presses the element with test id `test_id`; a test failure, with the program's log, when it
// never takes the press.
void press_id(LauncherUnderTest& app, const std::string& test_id);
// The page expression that is true while onboarding shows its step `step`.
std::string onboarding_at(const std::string& step);
// Clicks the button inside `scope` whose text is `text` once it shows and takes a click; false
// when it never does.
bool click_button_text(LauncherUnderTest& app, const std::string& scope, const std::string& text);
// Types `text` into the field of `selector` as a user would (the page's input handlers see it)
// once it shows and is not disabled; false when it never does.
bool fill(LauncherUnderTest& app, const std::string& selector, const std::string& text);
// The page expression for the first element of `selector` (null without one).
std::string query(const std::string& selector);
// The page expression for the text of the element with test id `test_id` (undefined without one).
std::string text_of(const std::string& test_id);
// Loads the page anew (so it reads what was stored meanwhile, such as tokens) and waits for its
// shell; false when it never comes back.
bool reload_page(LauncherUnderTest& app);
// The page expression that is true once a notification showed `text` that no earlier wait took
// (one shown before the page's toast log began, by the first wait or click, counts if still shown).
std::string toast_with(const std::string& text);
// The texts of the notifications the page showed since its toast log began, for failure messages.
std::string toasts_shown(LauncherUnderTest& app);
// Opens the drop-down whose button has test id `test_id` and presses its option whose text
// starts with `text`; false when the option never shows.
bool choose_option(LauncherUnderTest& app, const std::string& test_id, const std::string& text);
// Opens the context menu of the element of `selector` as a right-click at its left part would,
// once it shows; false when it never does.
bool open_context_menu(LauncherUnderTest& app, const std::string& selector);
// Resizes the window and waits until the page has laid itself out at the new size; false when
// the driver refused it or the page never took the size.
bool resize_window(LauncherUnderTest& app, int width, int height);
// Writes the window's picture to the build folder's screenshots/<name>.png; false when empty.
bool save_screenshot(LauncherUnderTest& app, const std::string& name);
// The same once the page's pictures have loaded and its entry animations and transitions have
// ended (endless ones aside).
bool save_settled_screenshot(LauncherUnderTest& app, const std::string& name);

// The fastest of a few round trips of a command the window's own thread answers: one call may
// meet a pause of the page, but a window whose thread is busy makes every call slow.
double fastest_round_trip_ms(LauncherUnderTest& app);

// Runs `command` with `args` through quarnel-invoke in the program's environment and home: its
// answer (the output line that is not an event), or null after a failed run, which also fails
// the test with the tool's output.
nlohmann::json invoke_outside(LauncherUnderTest& app, const std::string& command,
                              const nlohmann::json& args = nlohmann::json::object());

}  // namespace gui
