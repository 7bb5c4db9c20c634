// The offline nickname typed on the accounts screen with the keyboard, in the real window, in
// Russian and English at 1280 × 720 and 960 × 600: while the user types, the line under the field
// says which characters a name may hold and which typed ones it may not; a name with a blank is
// refused saying why, the account keeps its name; the field takes at most 16 characters, so a
// longer name typed goes in cut and is saved. Screenshots of the field go to the build folder as
// nickname-<language>-<size>-<what>.png. A stored name the game refuses is offered for renaming
// when Play is pressed, instead of launched (rename-before-launch-<language>.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "services/game/launcher/fake_game.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace nickname_rule {
namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* rule;     // the line under the field
  const char* blank;    // what the line says of a typed blank
  const char* refused;  // the notice of a name with a blank
  const char* saved;
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru", "3–16 символов: латинские буквы, цифры и _", "Нельзя: пробел",
                              "Никнейм не сохранён: нельзя использовать пробел.",
                              "Изменения сохранены!"};
const LanguageCase ENGLISH = {"en", "3–16 characters: Latin letters, digits and _",
                              "Not allowed: space", "Nickname not saved: space not allowed.",
                              "Changes saved!"};

const std::string FIELD = "document.querySelector('[data-testid=nickname-input]')";
const std::string RULE = "document.querySelector('[data-testid=nickname-rule]')";

std::string nickname_outside(LauncherUnderTest& app) {
  return gui::invoke_outside(app, "get_profile").value("nickname", "");
}

// The notices of the round before leave, so that the picture shows the field.
void dismiss_toasts(LauncherUnderTest& app) {
  app.run_async(
      "document.querySelectorAll('[data-testid=toast]').forEach((t) => t.click()); done(true)");
  ASSERT_TRUE(seen(app, "!document.querySelector('[data-testid=toast]')"));
}

// Opens the editor and types `text` over the name it shows, key by key.
void type_name(LauncherUnderTest& app, const std::string& text) {
  ASSERT_TRUE(gui::click(app, "[data-testid=nickname-edit]"));
  ASSERT_TRUE(seen(app, "document.activeElement === " + FIELD));
  app.run_async(FIELD + ".select(); done(true)");
  ASSERT_TRUE(app.type_keys(text));
}

class NicknameRule : public testing::TestWithParam<LanguageCase> {};

TEST_P(NicknameRule, TheFieldSaysWhatANameMayHoldRefusesABlankAndTakesSixteen) {
  const LanguageCase language = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language.code);
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-accounts]")) << app.app_log();

  // One long name for each size: the second must differ from what the first saved.
  for (const auto& [width, height, long_name] : {std::tuple{1280, 720, "Steve_Long_Name_123"},
                                                 std::tuple{960, 600, "Alex_The_Builder_99"}}) {
    ASSERT_TRUE(gui::resize_window(app, width, height)) << width << "x" << height;
    const std::string shot = "nickname-" + std::string(language.code) + "-" +
                             std::to_string(width) + "x" + std::to_string(height) + "-";
    const std::string before = nickname_outside(app);

    ASSERT_NO_FATAL_FAILURE(type_name(app, "Steve Builder"));
    ASSERT_TRUE(seen(app, FIELD + ".value === 'Steve Builder'"));
    EXPECT_EQ(gui::wait_for(app, RULE + "?.textContent"), language.rule);
    EXPECT_EQ(gui::wait_for(app, gui::text_of("nickname-bad-chars")), language.blank);
    ASSERT_NO_FATAL_FAILURE(dismiss_toasts(app));
    ASSERT_TRUE(gui::save_settled_screenshot(app, shot + "blank"));
    ASSERT_TRUE(app.press_keys({gui::keys::enter}));
    EXPECT_TRUE(seen(app, gui::toast_with(language.refused))) << gui::toasts_shown(app);
    EXPECT_EQ(nickname_outside(app), before);

    const std::string cut = std::string(long_name).substr(0, 16);
    ASSERT_NO_FATAL_FAILURE(type_name(app, long_name));
    EXPECT_TRUE(seen(app, FIELD + ".value === " + json(cut).dump()))
        << gui::wait_for(app, FIELD + ".value");
    EXPECT_EQ(gui::wait_for(app, RULE + "?.textContent"), language.rule);
    EXPECT_TRUE(seen(app, "!document.querySelector('[data-testid=nickname-bad-chars]')"));
    ASSERT_NO_FATAL_FAILURE(dismiss_toasts(app));
    ASSERT_TRUE(gui::save_settled_screenshot(app, shot + "sixteen"));
    ASSERT_TRUE(app.press_keys({gui::keys::enter}));
    EXPECT_TRUE(seen(app, gui::toast_with(language.saved))) << gui::toasts_shown(app);
    EXPECT_EQ(nickname_outside(app), cut);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, NicknameRule, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

struct RenameCase {
  const char* code;
  const char* title;  // of the offer to rename
  const char* why;    // its line on the refused name
};
void PrintTo(const RenameCase& language, std::ostream* out) { *out << language.code; }

class RenameBeforeLaunch : public testing::TestWithParam<RenameCase> {};

// A name stored before the rule, "Player 2", is not played: Play offers to rename the account,
// the offer opens the editor on the accounts screen, and the renamed account plays as itself.
TEST_P(RenameBeforeLaunch, ARefusedStoredNameIsOfferedForRenamingNotLaunched) {
  const RenameCase& language = GetParam();
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  gui::VersionServices services(jar, std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language.code);
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Player 2"}}.dump());
  gui::add_java8_runtime_slot(home.launcher_dir());
  const std::string id =
      gui::add_selected_test_game("Named", services.server.url("/v.json"), "exit 0");
  ASSERT_FALSE(id.empty());
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});

  ASSERT_TRUE(
      seen(app, "!!document.querySelector('[data-testid=primary-action][data-state=installed]')"))
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  const std::string prompt = gui::text_of("rename-before-launch-prompt");
  ASSERT_TRUE(seen(app, prompt + "?.includes('Player 2')")) << app.app_log();
  EXPECT_TRUE(seen(app, prompt + "?.includes(" + json(language.why).dump() + ")"))
      << gui::wait_for(app, prompt);
  EXPECT_EQ(gui::wait_for(app, "document.querySelector('[role=dialog] .ui-title')?.textContent"),
            language.title);
  ASSERT_TRUE(
      gui::save_settled_screenshot(app, "rename-before-launch-" + std::string(language.code)));
  EXPECT_EQ(gui::invoke_outside(app, "get_profile").value("nickname", ""), "Player 2");
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "qrnl-last-launch-args.txt"));

  ASSERT_TRUE(gui::click(app, "[data-testid=rename-before-launch]"));
  ASSERT_TRUE(seen(app, "document.activeElement === " + FIELD)) << app.app_log();
  app.run_async(FIELD + ".select(); done(true)");
  ASSERT_TRUE(app.type_keys("Player2"));
  ASSERT_TRUE(app.press_keys({gui::keys::enter}));
  ASSERT_TRUE(gui::eventually(
      [&] { return gui::invoke_outside(app, "get_profile").value("nickname", "") == "Player2"; }));

  ASSERT_TRUE(gui::click(app, "[data-testid=tab-play]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action][data-state=installed]"));
  // The launch under the new name got under way: it wrote what it started the game with.
  EXPECT_TRUE(gui::eventually([&] {
    return fs::exists(home.launcher_dir() / "qrnl-last-launch-args.txt");
  })) << gui::toasts_shown(app)
      << app.app_log();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RenameBeforeLaunch,
    testing::Values(RenameCase{"ru", "Игра не примет это имя", "Нельзя: пробел"},
                    RenameCase{"en", "The game will not take this name", "Not allowed: space"}),
    [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace nickname_rule
