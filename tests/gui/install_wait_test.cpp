// An install that has to wait for another process's removal of its version, in the real window:
// the play screen's install controls and the job card say what it waits for in the bar's place,
// and once the removal has let go the install goes on to the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "fakes/temp_dir.hpp"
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

TEST(InstallWait, TheInstallSaysWhatItWaitsForAndGoesOnOnceTheRemovalEnds) {
  gui::VersionServices services("not a jar", std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  fakes::write_file(data / "settings.json", json{{"onboarding_completed", true}}.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
  // Held as a removal of another process holds it while it deletes the version's files.
  const auto files = services::game::version_remove::version_lock_files(data / "game", "1.0");
  fs::create_directories(files.removing.parent_path());
  std::optional<infra::UniqueFd> removal;
  auto held = infra::file_lock::lock(files.removing, infra::file_lock::Kind::exclusive);
  ASSERT_TRUE(held) << held.error();
  removal = std::move(*held);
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

}  // namespace
