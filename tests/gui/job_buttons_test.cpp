// The buttons beside one job in the real window: "stop waiting" under an instance's backup ends
// that backup while the play screen's install goes on to the end; and the install's pause, pressed
// while a busy server keeps the install waiting before another attempt, says "pausing" at once,
// disabled, until the install has stopped, which it does as soon as the pause reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/instance_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "infra/file_lock.hpp"
#include "services/game/version_remove/version_lock_files.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

const std::string JOB_PLAY_BUTTON = "document.querySelector('[data-testid=primary-action]')";
const std::string JOB_INSTALL_WAIT = "document.querySelector('[data-testid=install-waiting]')";

// A lock file held exclusively, as another process's job holds it.
std::optional<infra::UniqueFd> held_as_another(const fs::path& file) {
  fs::create_directories(file.parent_path());
  auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive);
  EXPECT_TRUE(held) << held.error();
  if (!held) return std::nullopt;
  return std::move(*held);
}

TEST(JobButtons, StopWaitingUnderABackupEndsThatBackupAndTheInstallBesideItGoesOn) {
  gui::VersionServices services("not a jar", std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  gui::write_onboarded_home(data, "ru");
  auto made = invoke_tool::invoke(
      "create_profile", {{"name", "Survival"}, {"gameVersion", "1.0"}, {"loader", "vanilla"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  // Another process removes version 1.0 and writes to the instance meanwhile.
  auto removal = held_as_another(
      services::game::version_remove::version_lock_files(data / "game", "1.0").removing);
  auto writer = held_as_another(app::instance_lock::lock_file(data / "game", id));
  ASSERT_TRUE(removal && writer);
  LauncherUnderTest app(home.path());

  ASSERT_TRUE(seen(app, JOB_PLAY_BUTTON + "?.dataset.state === 'missing'")) << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  ASSERT_EQ(gui::wait_for(app, JOB_INSTALL_WAIT + "?.textContent"),
            "Ожидание: версия 1.0 сейчас удаляется")
      << app.app_log();
  app.run_async("window.__QUARNEL_DIALOGS__.open('backups', " + json(id).dump() + "); done(true);");
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-create]"));
  const std::string backup_wait =
      "document.querySelector('[data-testid=backups-dialog] [data-testid=job-wait] span')";
  ASSERT_EQ(gui::wait_for(app, backup_wait + "?.textContent"),
            "Ожидание: сборка сейчас занята другой операцией")
      << app.app_log();
  ASSERT_TRUE(gui::save_settled_screenshot(app, "job-buttons-two-waits"));

  ASSERT_TRUE(gui::click(app, "[data-testid=backups-dialog] [data-testid=job-wait-cancel]"));
  ASSERT_TRUE(
      seen(app, gui::toast_with("Не удалось создать бэкап: Загрузка отменена пользователем")))
      << app.app_log();
  EXPECT_TRUE(seen(app, "!" + backup_wait));
  // The install still waits, and goes on once the removal has let go.
  EXPECT_EQ(gui::wait_for(app, JOB_INSTALL_WAIT + "?.textContent"),
            "Ожидание: версия 1.0 сейчас удаляется");
  removal.reset();
  EXPECT_TRUE(seen(app, JOB_PLAY_BUTTON + "?.dataset.state === 'installed'"))
      << gui::toasts_shown(app) << app.app_log();
  EXPECT_TRUE(fs::exists(data / "game" / "versions" / "1.0" / "1.0.json"));
  const std::string toasts = gui::toasts_shown(app);
  EXPECT_EQ(toasts.find("Ошибка установки"), std::string::npos) << toasts;
}

// Holds the page's cancel_download calls on their way to the native side until the test lets
// them go, as a slow machine would: the press's own effect shows meanwhile. True once in place.
bool hold_cancels(LauncherUnderTest& app) {
  // On the handler's prototype: WebKit's handler object takes no method of its own.
  return app.run_async(
             "const real = window.webkit.messageHandlers.quarnel;"
             " const proto = Object.getPrototypeOf(real); const post = proto.postMessage;"
             " window.__heldCancels = [];"
             " const held = function (message) { return JSON.parse(message).cmd === "
             "'cancel_download'"
             " ? new Promise((resolve) => window.__heldCancels.push(() => resolve(post.call(this, "
             "message))))"
             " : post.call(this, message); };"
             " proto.postMessage = held;"
             " done(window.webkit.messageHandlers.quarnel.postMessage === held);") == true;
}

void let_cancels_go(LauncherUnderTest& app) {
  app.run_async("for (const go of window.__heldCancels.splice(0)) go(); done(true);");
}

TEST(JobButtons, APauseDuringARetryWaitSaysPausingAtOnceAndStopsTheInstallThere) {
  struct Case {
    const char* language;
    const char* pause;
    const char* pausing;
  } cases[] = {{"ru", "Пауза", "Приостановка…"}, {"en", "Pause", "Pausing…"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    gui::VersionServices services("not a jar", std::chrono::milliseconds(0));
    // The client's server is busy at first and asks for a minute before another attempt.
    services.server.on_get("/client.jar",
                           {fakes::Reply::status_only(503).with_header("Retry-After", "60"),
                            fakes::Reply::ok("not a jar")});
    fakes::IsolatedHome home;
    const fs::path data = home.launcher_dir();
    gui::write_onboarded_home(data, c.language);
    LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});

    ASSERT_TRUE(seen(app, JOB_PLAY_BUTTON + "?.dataset.state === 'missing'")) << app.app_log();
    ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
    ASSERT_TRUE(gui::eventually([&] { return services.server.count("GET", "/client.jar") > 0; }));
    EXPECT_EQ(gui::wait_for(app, gui::text_of("install-pause")), c.pause);
    ASSERT_TRUE(hold_cancels(app));
    ASSERT_TRUE(gui::click(app, "[data-testid=install-pause]"));
    // At once, before the install has heard of the pause.
    EXPECT_EQ(gui::wait_for(app, gui::text_of("install-pause")), c.pausing) << app.app_log();
    EXPECT_EQ(gui::wait_for(app, "document.querySelector('[data-testid=install-pause]')?.disabled"),
              true);
    ASSERT_TRUE(
        gui::save_settled_screenshot(app, std::string("install-pausing-1280-") + c.language));
    ASSERT_TRUE(app.set_window_size(960, 600));
    ASSERT_TRUE(seen(app, "innerWidth === 960 && innerHeight === 600"));
    EXPECT_EQ(gui::wait_for(app, gui::text_of("install-pause")), c.pausing);
    // The screen scrolls at this size: the controls are brought into view, as a user would.
    app.run_async(
        "document.querySelector('[data-testid=install-controls]').scrollIntoView({ block: 'center' "
        "});"
        " done(true);");
    ASSERT_TRUE(
        gui::save_settled_screenshot(app, std::string("install-pausing-960-") + c.language));

    // The pause ends the install's wait before another attempt: it stops with nothing more asked.
    let_cancels_go(app);
    EXPECT_TRUE(seen(app, "document.querySelector('[data-testid=install-resume]')"))
        << app.app_log();
    EXPECT_EQ(services.server.count("GET", "/client.jar"), 1u);
    const std::string toasts = gui::toasts_shown(app);
    EXPECT_EQ(toasts.find("Загрузка отменена"), std::string::npos) << toasts;
    ASSERT_TRUE(gui::click(app, "[data-testid=install-resume]"));
    EXPECT_TRUE(seen(app, JOB_PLAY_BUTTON + "?.dataset.state === 'installed'")) << app.app_log();
  }
}

}  // namespace
