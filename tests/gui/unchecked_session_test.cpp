// Playing on a train in the real program: a Microsoft account whose services cannot be reached
// starts the small Java test game with its stored session, and the instance's console says the
// session was not checked. The screen is shot into the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fakes/loopback_port.hpp"
#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "services/game/launcher/fake_game.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* MICROSOFT_SERVICES[] = {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL",
                                              "QUARNEL_XSTS_URL", "QUARNEL_MC_SERVICES_URL"};

TEST(UncheckedSession, AMicrosoftAccountOutOfReachPlaysWithItsStoredSession) {
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  gui::write_onboarded_home(data, "");
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  gui::VersionServices services(jar, std::chrono::milliseconds(0));
  // Written by an older version with its tokens in clear; the program moves them to its store.
  fakes::write_file(data / "profile.json", json{{"nickname", "Steve"},
                                                {"ms_access_token", "ms-access"},
                                                {"ms_refresh_token", "ms-refresh"},
                                                {"mc_uuid", "0123456789abcdef0123456789abcdef"},
                                                {"mc_username", "Steve"},
                                                {"mc_access_token", "stored-mc-token"}}
                                               .dump());
  gui::add_java8_runtime_slot(data);
  const std::string id =
      gui::add_selected_test_game("On the train", services.server.url("/v.json"), "tick");
  ASSERT_FALSE(id.empty());

  for (const char* variable : MICROSOFT_SERVICES)
    setenv(variable, fakes::closed_loopback_url().c_str(), 1);
  gui::LauncherUnderTest app(home.path());
  for (const char* variable : MICROSOFT_SERVICES) unsetenv(variable);
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-modpacks]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=card-" + id + "]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=instance-pill-play]")) << app.app_log();
  const std::string lines = gui::text_of("manage-console-lines");
  EXPECT_TRUE(gui::seen(app, lines + "?.includes('Fake game ready')"))
      << gui::toasts_shown(app) << '\n'
      << app.app_log();
  EXPECT_TRUE(gui::seen(app, lines + "?.includes('Сессия Microsoft не проверена')"))
      << app.app_log();
  EXPECT_TRUE(gui::seen(app, lines + "?.includes('с сохранённой сессией')"));
  ASSERT_TRUE(gui::save_settled_screenshot(app, "instance-detail-session-unchecked"));
  ASSERT_TRUE(gui::click(app, "[data-testid=instance-pill-stop]"));
  ASSERT_TRUE(gui::seen(app, "document.querySelector('[data-testid=instance-pill-play]')"));
}

}  // namespace
