// An install and a launch that have to wait for another process's removal of their version, in
// the real window: the install's controls and its job card say what it waits for in the bar's
// place, and once the removal has let go the install goes on to the end; the launch says it
// where the play button was, beside its cancel, which ends it with no game started.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "infra/file_lock.hpp"
#include "services/game/version_remove/version_lock_files.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

const std::string INSTALL_BUTTON = "document.querySelector('[data-testid=primary-action]')";
const std::string REMOVAL_AWAITED = "Ожидание: версия 1.0 сейчас удаляется";

// The removal lock of version 1.0 held as a removal of another process holds it while it deletes
// the version's files.
std::optional<infra::UniqueFd> hold_removal_of_1_0(const fs::path& data) {
  const auto files = services::game::version_remove::version_lock_files(data / "game", "1.0");
  fs::create_directories(files.removing.parent_path());
  auto held = infra::file_lock::lock(files.removing, infra::file_lock::Kind::exclusive);
  EXPECT_TRUE(held) << held.error();
  if (!held) return std::nullopt;
  return std::move(*held);
}

TEST(InstallWait, TheInstallSaysWhatItWaitsForAndGoesOnOnceTheRemovalEnds) {
  gui::VersionServices services("not a jar", std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  fakes::write_file(data / "settings.json", json{{"onboarding_completed", true}}.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
  std::optional<infra::UniqueFd> removal = hold_removal_of_1_0(data);
  ASSERT_TRUE(removal);
  LauncherUnderTest app(home.path());

  ASSERT_TRUE(seen(app, INSTALL_BUTTON + "?.dataset.state === 'missing'")) << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  const std::string waiting = "document.querySelector('[data-testid=install-waiting]')";
  ASSERT_EQ(gui::wait_for(app, waiting + "?.textContent"), REMOVAL_AWAITED) << app.app_log();
  EXPECT_EQ(gui::wait_for(app, "document.querySelector('[data-testid=job-waiting]')?.textContent"),
            REMOVAL_AWAITED);
  // The text stands where the bar was: no bar grows meanwhile.
  EXPECT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=install-percent]')"), true);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "install-waiting"));

  removal.reset();
  EXPECT_TRUE(seen(app, "!" + waiting)) << app.app_log();
  EXPECT_TRUE(seen(app, INSTALL_BUTTON + "?.dataset.state === 'installed'")) << app.app_log();
  EXPECT_TRUE(fs::exists(data / "game" / "versions" / "1.0" / "1.0.json"));
}

// The page expression that is true when the element of `selector` shows its whole text and
// lies inside the launch controls' panel.
std::string whole_inside_controls(const std::string& selector) {
  return "(() => { const e = document.querySelector('" + selector +
         "'); const panel = document.querySelector('[data-tour-id=tour-launch-controls]');"
         " if (!e || !panel) return false; const r = e.getBoundingClientRect(),"
         " p = panel.getBoundingClientRect(); return e.scrollWidth <= e.clientWidth &&"
         " e.scrollHeight <= e.clientHeight + 1 && r.left >= p.left && r.right <= p.right &&"
         " r.top >= p.top && r.bottom <= p.bottom; })()";
}

TEST(LaunchWaitWindow, TheLaunchSaysWhatItWaitsForWhereThePlayButtonWasAndItsCancelEndsIt) {
  struct Case {
    const char* language;
    const char* cancel;
  } cases[] = {{"ru", "Отменить запуск"}, {"en", "Cancel launch"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    gui::VersionServices services("not a jar", std::chrono::milliseconds(0));
    fakes::IsolatedHome home;
    const fs::path data = home.launcher_dir();
    gui::write_onboarded_home(data, c.language);
    // Installed, as far as the play screen can tell: its button says Play.
    fakes::write_file(data / "game" / "versions" / "1.0" / "1.0.json",
                      json{{"id", "1.0"}, {"mainClass", "game.Main"}}.dump());
    std::optional<infra::UniqueFd> removal = hold_removal_of_1_0(data);
    ASSERT_TRUE(removal);
    LauncherUnderTest app(home.path());

    ASSERT_TRUE(seen(app, INSTALL_BUTTON + "?.dataset.state === 'installed'")) << app.app_log();
    ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
    const std::string waiting = "document.querySelector('[data-testid=launch-waiting]')";
    ASSERT_EQ(gui::wait_for(app, waiting + "?.textContent"), REMOVAL_AWAITED) << app.app_log();
    EXPECT_EQ(gui::wait_for(app, gui::text_of("launch-cancel")), c.cancel);
    // Neither the wait's text nor the cancel is cut, and both stay inside the controls.
    EXPECT_EQ(gui::wait_for(app, whole_inside_controls("[data-testid=launch-waiting]")), true);
    EXPECT_EQ(gui::wait_for(app, whole_inside_controls("[data-testid=launch-cancel]")), true);
    ASSERT_TRUE(gui::save_settled_screenshot(app, std::string("launch-waiting-") + c.language));

    ASSERT_TRUE(gui::click(app, "[data-testid=launch-cancel]"));
    EXPECT_TRUE(seen(app, INSTALL_BUTTON + "?.dataset.state === 'installed'")) << app.app_log();
    EXPECT_TRUE(seen(app, "!" + waiting));
    // Nothing started, and no failure is reported for a cancel the user asked for.
    EXPECT_EQ(app.invoke("is_game_running_now"), (json{{"ok", false}}));
    // (The command's round trip above lets the page's handling of the cancelled launch end.)
    const std::string toasts = gui::toasts_shown(app);
    EXPECT_EQ(toasts.find("Загрузка отменена пользователем"), std::string::npos) << toasts;
    removal.reset();
  }
}

}  // namespace
