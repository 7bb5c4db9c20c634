// Duplicating an instance from its menu in the instances list, in the real window, in Russian and
// English at 1280 × 720 and 960 × 600: the copy shows in the list at once, named in the
// interface's language, with its files, and a copy that fails (the instance's folder gone
// meanwhile) says why as the page's other errors do.
// Screenshots of the menu and of the list with the copy go to the build folder as
// duplicate-<language>-<size>-<what>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace instance_duplicate {
namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* duplicate;  // the menu's item
  const char* copy_name;  // the copy's name, in the interface's language
  const char* done;       // the start of the notice of a copy made
  const char* failed;     // the notice of a copy that failed
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru", "Дублировать", "Fabric Evenings (копия)", "Создана копия",
                              "Не удалось дублировать: Папка сборки не найдена"};
const LanguageCase ENGLISH = {"en", "Duplicate", "Fabric Evenings (copy)", "Duplicated as",
                              "Failed to duplicate: Папка сборки не найдена"};

std::string cards_named(const std::string& name) {
  return "[...document.querySelectorAll('[data-card]')].filter((c) => c.textContent.includes(" +
         json(name).dump() + ")).length";
}

class InstanceDuplicate : public testing::TestWithParam<LanguageCase> {};

TEST_P(InstanceDuplicate, TheMenuDuplicatesIntoTheListAndAFailedCopySaysWhy) {
  const LanguageCase language = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language.code);
  gui::add_fabric_instance(home.launcher_dir(), "mod bytes");
  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]")) << app.app_log();
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=card-fab]')")) << app.app_log();

  int copies = 0;
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{960, 600}}) {
    ASSERT_TRUE(gui::resize_window(app, width, height)) << width << "x" << height;
    const std::string shot = "duplicate-" + std::string(language.code) + "-" +
                             std::to_string(width) + "x" + std::to_string(height) + "-";
    ASSERT_TRUE(gui::open_context_menu(app, "[data-testid=card-fab]"));
    ASSERT_TRUE(seen(app,
                     "[...document.querySelectorAll('[role=menu] [role=menuitem]')]"
                     ".some((b) => b.textContent.trim() === " +
                         json(language.duplicate).dump() + ")"))
        << app.run_async("done(document.querySelector('[role=menu]')?.textContent ?? 'no menu')");
    ASSERT_TRUE(gui::save_settled_screenshot(app, shot + "menu"));
    ASSERT_TRUE(gui::click_button_text(app, "[role=menu]", language.duplicate));
    ++copies;
    ASSERT_TRUE(seen(app, gui::toast_with(language.done))) << gui::toasts_shown(app);
    EXPECT_TRUE(seen(app, cards_named(language.copy_name) + " === " + std::to_string(copies)))
        << app.run_async("done(document.querySelector('[data-testid=instance-list]').textContent)");
    ASSERT_TRUE(gui::save_settled_screenshot(app, shot + "list"));
  }

  // The copies are instances of their own, with the source's files.
  const json profiles = gui::invoke_outside(app, "get_profiles");
  ASSERT_EQ(profiles.size(), 3u) << profiles.dump();
  for (const auto& profile : profiles) {
    if (profile["id"] == "fab") continue;
    EXPECT_EQ(profile["name"], language.copy_name);
    EXPECT_EQ(
        fakes::read_file(fs::path(profile["directory"].get<std::string>()) / "mods" / "sodium.jar"),
        "mod bytes");
  }

  // A copy of an instance whose folder went away after the list showed it.
  fs::remove_all(home.launcher_dir() / "game" / "instances" / "fab");
  ASSERT_TRUE(gui::open_context_menu(app, "[data-testid=card-fab]"));
  ASSERT_TRUE(gui::click_button_text(app, "[role=menu]", language.duplicate));
  EXPECT_TRUE(seen(app, gui::toast_with(language.failed))) << gui::toasts_shown(app);
  EXPECT_EQ(gui::invoke_outside(app, "get_profiles").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Languages, InstanceDuplicate, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace instance_duplicate
