// The online layer in the real program against the loopback fake of the launcher's own API
// server, in an isolated home with the file credential backend: registration with an e-mail
// code in the accounts screen's dialog, the platform name and achievements on that screen, the
// socket opened with the token subprotocol, pushed presence and notifications shown, the
// friend's card with their skin, a running test game announced by the next heartbeat, a
// restart that stays signed in, and no token anywhere but in the credential file (the
// program's log and the web view's storage live in the home too).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/own_api_process.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"
#include "services/game/launcher/fake_game.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::wait_for;
using nlohmann::json;

const std::string EMAIL = "steve@example.test";
const std::string PLAY_BUTTON = "document.querySelector('[data-testid=primary-action]')";

// Keeps what the page writes to its console from the moment it is installed.
void record_console(LauncherUnderTest& app) {
  app.run_async(
      "window.__console = []; for (const level of ['log', 'info', 'warn', 'error', 'debug']) {"
      " const original = console[level].bind(console); console[level] = (...args) => {"
      " window.__console.push(args.map((a) => { try { return typeof a === 'string' ? a :"
      " JSON.stringify(a) ?? String(a); } catch { return String(a); } }).join(' '));"
      " original(...args); }; } done(true);");
}

std::string recorded_console(LauncherUnderTest& app) {
  return app.run_async("done(JSON.stringify(window.__console ?? []))").get<std::string>();
}

void step(bool done, const std::string& what, LauncherUnderTest& app) {
  ASSERT_TRUE(done) << what << "\n" << app.app_log();
}

// Every file under `folder` but the credential file, as one text.
std::string files_besides_credentials(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "credentials.json") continue;
    all += fakes::read_file(entry.path());
  }
  return all;
}

// Asks the fake for its state until `holds` is true of it; false when it never is.
bool fake_reaches(gui::OwnApiProcess& api, const std::function<bool(const json&)>& holds) {
  return gui::eventually([&] { return holds(api.state()); });
}

class CredentialFileBackend {
 public:
  CredentialFileBackend() { setenv("QUARNEL_CREDENTIAL_STORE", "file", 1); }
  ~CredentialFileBackend() { unsetenv("QUARNEL_CREDENTIAL_STORE"); }
};

TEST(Online, RegisterPresenceNotificationsPlayAndRestartWithoutLeakingTokens) {
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  gui::VersionServices versions(jar, std::chrono::milliseconds(0));
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  fakes::write_file(data / "settings.json", json{{"onboarding_completed", true}}.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
  fakes::write_file(data / "game" / "fake-game-mode.txt", "wait");
  gui::add_java8_runtime_slot(data);
  CredentialFileBackend file_backend;
  gui::OwnApiProcess api((home.path() / "fake-api.log").string());
  api.control("/config", {{"verification_required", true}});
  api.control("/seed", {{"users", json::array({{{"nickname", "Alex"}}})}});

  std::string console_text;
  {
    LauncherUnderTest app(home.path());
    record_console(app);

    // Signed out, the friends tab asks to sign in.
    step(gui::press(app, "[data-testid=tab-friends]"), "friends tab", app);
    step(wait_for(app, "!!document.querySelector('[data-testid=friends-gate]')") == true,
         "the sign-in gate", app);
    ASSERT_TRUE(gui::save_screenshot(app, "friends-gate"));

    // Registration with the e-mail code, in the platform tab of the accounts screen's dialog.
    step(gui::press(app, "[data-testid=tab-accounts]"), "accounts tab", app);
    step(gui::press(app, "[data-testid=account-settings]"), "settings dialog", app);
    step(gui::press(app, "[data-testid=settings-tab-platform]"), "platform tab", app);
    step(wait_for(app, "!!document.querySelector('[data-testid=platform-login]')") == true,
         "the login form", app);
    ASSERT_TRUE(gui::save_screenshot(app, "platform-login"));
    step(gui::press(app, "[data-testid=platform-mode-signup]"), "sign-up mode", app);
    ASSERT_TRUE(gui::save_screenshot(app, "platform-signup"));
    step(gui::fill(app, "[data-testid=platform-email]", EMAIL), "e-mail", app);
    step(gui::fill(app, "[data-testid=platform-nickname]", "Steve"), "nickname", app);
    step(gui::fill(app, "[data-testid=platform-password]", "password123"), "password", app);
    step(gui::click(app, "[data-testid=platform-consent] input"), "consent", app);
    step(gui::click(app, "[data-testid=platform-signup-submit]"), "next", app);
    step(wait_for(app, "!!document.querySelector('[data-testid=platform-code]')") == true,
         "the code step", app);
    const std::string code = api.state()["codes"][EMAIL].get<std::string>();
    ASSERT_TRUE(gui::save_screenshot(app, "platform-code-step"));
    step(gui::fill(app, "[data-testid=platform-code]", code), "code", app);
    step(gui::click(app, "[data-testid=platform-create]"), "create", app);
    step(wait_for(app, gui::toast_with("Аккаунт создан")) == true, "account created", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=platform-signed-in]')?.textContent"
                  ".includes('Steve')") == true,
         "signed in", app);
    ASSERT_TRUE(gui::save_screenshot(app, "platform-signed-in"));

    // The socket opened, its token carried as the second subprotocol.
    EXPECT_TRUE(fake_reaches(api, [](const json& state) {
      for (const auto& s : state["sockets"])
        if (s.value("bearer", false) && s.value("opened", false)) return true;
      return false;
    })) << api.state()["sockets"].dump();

    // A friend's presence and a notification, pushed over the socket.
    api.control("/seed", {{"friends", json::array({json::array({"Steve", "Alex"})})}});
    api.control("/push",
                {{"nickname", "Steve"},
                 {"message", {{"type", "friend_request_accepted"}, {"payload", json::object()}}}});
    app.run_async("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); done(1)");

    // The accounts screen's header names the platform account, and the screen lists its
    // achievements.
    step(wait_for(app, "!document.querySelector('[data-testid=account-settings-dialog]')") == true,
         "the dialog closed", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=header-platform-name]')?.textContent"
                  " === 'Steve'") == true,
         "the platform name in the header", app);
    step(wait_for(app,
                  "document.querySelectorAll('[data-testid=screen-accounts] "
                  "[data-testid=achievement]').length > 0") == true,
         "the user's achievements", app);
    // The sign-up's notices go first: they cover the header.
    step(wait_for(app, "!document.querySelector('[data-testid=toast]')") == true, "no notices",
         app);
    ASSERT_TRUE(gui::save_screenshot(app, "accounts-signed-in"));

    step(gui::press(app, "[data-testid=tab-friends]"), "friends tab", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=friend-row]')?.textContent"
                  ".includes('Alex')") == true,
         "Alex listed", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=friend-row] "
                  "img[data-testid=person-avatar]')?.src.startsWith('data:image/svg')") == true,
         "Alex's initial avatar", app);
    api.control("/presence",
                {{"nickname", "Alex"},
                 {"online", true},
                 {"activity", {{"kind", "playing_modpack"}, {"modpack_name", "Create"}}}});
    step(wait_for(app,
                  "document.querySelector('[data-testid=friend-status]')?.textContent === "
                  "'Играет в сборку Create'") == true,
         "live presence", app);
    api.control("/notify", {{"nickname", "Steve"},
                            {"type", "friend_request"},
                            {"payload", {{"from_nickname", "Alex"}}}});
    step(wait_for(app, gui::toast_with("Заявка в друзья от Alex")) == true, "pushed toast", app);
    ASSERT_TRUE(gui::save_screenshot(app, "friends-filled"));
    step(gui::click(app, "[data-testid=friend-row]"), "profile card", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=profile-card]')?.textContent"
                  ".includes('Достижения')") == true,
         "the profile card", app);
    step(wait_for(app,
                  "document.querySelectorAll('[data-testid=profile-card] "
                  "[data-testid=achievement]').length > 0") == true,
         "the friend's achievements", app);
    step(wait_for(app,
                  "!!document.querySelector('[data-testid=profile-card] "
                  "[data-testid=skin-viewer][data-skin=shown]')") == true,
         "the friend's skin viewer", app);
    ASSERT_TRUE(gui::save_screenshot(app, "profile-card"));
    app.run_async(
        "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));"
        " window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); done(1)");
    step(wait_for(app, "!document.querySelector('[data-testid=profile-card]')") == true,
         "the card closed", app);

    // The pushed notification is listed in the dialog's notifications tab.
    step(gui::press(app, "[data-testid=tab-accounts]"), "accounts tab", app);
    step(gui::press(app, "[data-testid=account-settings]"), "settings dialog", app);
    step(gui::press(app, "[data-testid=settings-tab-notifications]"), "notifications tab", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=notification-item]')?.textContent"
                  ".includes('Заявка в друзья от Alex')") == true,
         "the notification listed", app);
    ASSERT_TRUE(gui::save_screenshot(app, "notifications"));
    app.run_async("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); done(1)");

    // The test game: installed, played, and announced by the next heartbeat.
    step(gui::press(app, "[data-testid=tab-play]"), "play tab", app);
    step(wait_for(app, PLAY_BUTTON + "?.dataset.state === 'missing'") == true, "catalogue", app);
    step(gui::click(app, "[data-testid=primary-action]"), "install", app);
    step(wait_for(app, PLAY_BUTTON + "?.dataset.state === 'installed'") == true, "installed", app);
    step(gui::click(app, "[data-testid=primary-action]"), "play", app);
    step(wait_for(app, PLAY_BUTTON + "?.dataset.state === 'running'") == true, "running", app);
    std::string steve;
    const json users = api.state()["users"];
    for (const auto& u : users)
      if (u["nickname"] == "Steve") steve = u["id"].get<std::string>();
    const bool playing = fake_reaches(api, [&](const json& state) {
      for (const auto& h : state["heartbeats"])
        if (h["user"] == steve && h["activity"].is_object() &&
            h["activity"]["kind"] == "playing_modpack")
          return true;
      return false;
    });
    EXPECT_TRUE(playing) << api.state()["heartbeats"].dump();
    step(gui::click(app, "[data-testid=primary-action]"), "stop", app);
    step(wait_for(app, PLAY_BUTTON + "?.dataset.state === 'installed'") == true, "stopped", app);

    const std::string storage =
        app.run_async("done(JSON.stringify(Object.entries(localStorage)))").get<std::string>();
    console_text = recorded_console(app);
    const json issued = api.state()["issued"];
    for (const auto& token : issued) {
      EXPECT_EQ(storage.find(token.get<std::string>()), std::string::npos) << "local storage";
      EXPECT_EQ(console_text.find(token.get<std::string>()), std::string::npos) << "console";
    }
  }

  // A restart stays signed in: the friends tab lists Alex without a new sign-in.
  {
    LauncherUnderTest app(home.path());
    record_console(app);
    step(gui::press(app, "[data-testid=tab-friends]"), "friends tab", app);
    step(wait_for(app,
                  "document.querySelector('[data-testid=friend-row]')?.textContent"
                  ".includes('Alex')") == true,
         "still signed in", app);
    console_text += recorded_console(app);
  }

  const json state = api.state();
  const std::string credentials = fakes::read_file(data / "credentials" / "credentials.json");
  EXPECT_NE(credentials.find("quarnelapp:api_refresh_token_v1"), std::string::npos);
  const std::string elsewhere = files_besides_credentials(home.path());
  for (const auto& token : state["issued"]) {
    const std::string text = token.get<std::string>();
    EXPECT_EQ(elsewhere.find(text), std::string::npos) << "a file of the home holds a token";
    EXPECT_EQ(console_text.find(text), std::string::npos) << "the page console";
  }
}

}  // namespace
