// An install stopped on the way, in the real window: paused while one of its sounds answers 503,
// it offers Resume; after a restart the main button offers to finish it (never Play), and
// finishing fetches what is missing and makes it playable.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

const std::string BUTTON = "document.querySelector('[data-testid=primary-action]')";

// The main button's state and text once it says `state`; null when it never does.
json button_when(LauncherUnderTest& app, const std::string& state) {
  return gui::wait_for(
      app, "(" + BUTTON + "?.dataset.state === '" + state + "') && " + BUTTON + ".textContent");
}

// Both window sizes, the one the window has first.
void shots(LauncherUnderTest& app, const std::string& name, bool small_first) {
  const std::pair<int, int> sizes[] = {{960, 600}, {1280, 720}};
  for (int i = 0; i < 2; ++i) {
    const auto [w, h] = sizes[small_first ? i : 1 - i];
    ASSERT_TRUE(app.set_window_size(w, h));
    ASSERT_TRUE(seen(app, "innerWidth === " + std::to_string(w)));
    // The controls lie below the fold of the small window.
    app.run_async(
        "document.querySelector('[data-testid=primary-action]').scrollIntoView({block: 'center'});"
        " done(true);");
    ASSERT_TRUE(gui::save_settled_screenshot(app, name + "-" + std::to_string(w)));
  }
}

TEST(UnfinishedInstall, APausedInstallIsOfferedToBeFinishedAfterARestartNeverAsPlay) {
  gui::VersionServices services("not a jar", std::chrono::milliseconds(0), {.sound_asset = true});
  services.server.on_get(services.sound_route, {fakes::Reply::status_only(503, "busy")});
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  gui::write_onboarded_home(data, "ru");

  {
    LauncherUnderTest app(home.path());
    ASSERT_EQ(button_when(app, "missing"), "Установить") << app.app_log();
    ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
    // The sound answered 503 once: its retries wait, the client jar is on disk.
    ASSERT_TRUE(gui::eventually([&] {
      return services.server.count("GET", services.sound_route) > 0;
    })) << app.app_log();
    ASSERT_TRUE(gui::click_button_text(app, "[data-testid=install-controls]", "Пауза"));
    ASSERT_TRUE(seen(app,
                     "[...document.querySelectorAll('[data-testid=install-controls] button')]"
                     ".some((b) => b.textContent === 'Продолжить')"))
        << app.app_log();
    EXPECT_TRUE(fs::is_regular_file(data / "game" / "1.0.jar"));
  }

  // Started again: nothing plays the version without its sound.
  {
    LauncherUnderTest app(home.path());
    EXPECT_EQ(button_when(app, "unfinished"), "Доустановить") << app.app_log();
    EXPECT_EQ(app.invoke("list_installed_versions"), (json{{"ok", json::array()}}));
    EXPECT_EQ(app.invoke("list_unfinished_versions"), (json{{"ok", json::array({"1.0"})}}));
    // The launch the page would ask for (with the version's address) says it must be finished.
    const json launched = app.invoke(
        "launch_game", {{"versionId", "1.0"}, {"versionUrl", services.server.url("/v.json")}});
    EXPECT_EQ(launched, (json{{"error",
                               "Установка версии 1.0 не завершена: не все её файлы "
                               "скачаны. Сначала доустановите версию."}}));
    ASSERT_NO_FATAL_FAILURE(shots(app, "unfinished-install-ru", false));
  }

  // In English, and finished: the sound answers now, and the version plays.
  LauncherUnderTest app(home.path());
  // The language the page keeps for itself, as its language pills set it.
  app.run_async("localStorage.setItem('launcher_language', 'en'); done(true);");
  ASSERT_TRUE(gui::reload_page(app));
  EXPECT_EQ(button_when(app, "unfinished"), "Finish install") << app.app_log();
  ASSERT_NO_FATAL_FAILURE(shots(app, "unfinished-install-en", true));
  services.server.on_get(services.sound_route, {fakes::Reply::ok(gui::VersionServices::SOUND)});
  ASSERT_TRUE(gui::click(app, "[data-testid=primary-action]"));
  EXPECT_EQ(button_when(app, "installed"), "PLAY") << app.app_log();
  EXPECT_EQ(app.invoke("list_installed_versions"), (json{{"ok", json::array({"1.0"})}}));
  EXPECT_EQ(app.invoke("list_unfinished_versions"), (json{{"ok", json::array()}}));
}

}  // namespace
