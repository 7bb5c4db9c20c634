// The online layer in the real program against a loopback API server that fails as real ones do,
// with the server's control API as the friend's launcher: a socket endpoint that answers its
// upgrade with HTTP 500 while REST answers (the sign-in stays, the panel says the live updates
// are away, and they come back), a session revoked on the server (the page says it ended), and
// lists that do not load at start, presence that fails three ways, and a request the server
// holds (the screens say what they do not know, keep what they knew, and let the user stop);
// closing a room with a guest inside asks first.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/own_api_process.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

using gui::LauncherUnderTest;
using gui::press;
using gui::text_of;
using gui::wait_for;
using nlohmann::json;

void write_settings(const fakes::IsolatedHome& home, const std::string& language) {
  fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                {"animations_disabled", true},
                                                                {"interface_language", language}}
                                                               .dump());
}

// Steve signed in through the credential file, the page reloaded to read him.
void sign_in(LauncherUnderTest& app, gui::OwnApiProcess& api) {
  const json tokens = api.control("/login", {{"nickname", "Steve"}});
  ASSERT_EQ(app.invoke("set_platform_tokens", {{"accessToken", tokens["access_token"]},
                                               {"refreshToken", tokens["refresh_token"]}}),
            (json{{"ok", nullptr}}));
  ASSERT_TRUE(gui::reload_page(app)) << app.app_log();
}

int refused_upgrades(const json& state) {
  int count = 0;
  for (const auto& s : state["sockets"])
    if (s.value("refused", false)) ++count;
  return count;
}

// The text of the element of test id `test_id` on the screen `screen` (hidden screens stay).
std::string text_in(const std::string& screen, const std::string& test_id) {
  return gui::query("[data-testid=screen-" + screen + "] [data-testid=" + test_id + "]") +
         "?.textContent";
}

int presence_requests(gui::OwnApiProcess& api) {
  const json state = api.state();
  int count = 0;
  for (const auto& request : state["requests"])
    if (request.value("path", std::string()) == "/presence/friends") ++count;
  return count;
}

std::string count_of(const std::string& selector) {
  return "document.querySelectorAll(" + json(selector).dump() + ").length";
}

gui::LaunchOptions file_credentials() { return {.env = {{"QUARNEL_CREDENTIAL_STORE", "file"}}}; }

TEST(OnlineOutages, ASocketThatCannotOpenKeepsTheSignInAndARevokedSessionSaysItEnded) {
  fakes::IsolatedHome home;
  write_settings(home, "en");
  gui::VersionServices versions("not a jar", std::chrono::milliseconds(0));
  gui::OwnApiProcess api((home.path() / "own-api.log").string());
  api.control("/seed", json::parse(R"({"users": [{"nickname": "Steve"}, {"nickname": "Alex"}],
      "friends": [["Steve", "Alex"]]})"));
  // A deploy, or a proxy without WebSocket support: every upgrade answers 500, REST answers.
  api.control("/reject-sockets", {{"forever", true}, {"status", "500 Internal Server Error"}});
  LauncherUnderTest app(home.path(), file_credentials());
  sign_in(app, api);

  ASSERT_TRUE(press(app, "[data-testid=tab-friends]")) << app.app_log();
  ASSERT_EQ(wait_for(app, text_of("friend-list") + "?.includes('Alex')"), true) << app.app_log();
  EXPECT_EQ(wait_for(app, "!!" + gui::query("[data-testid=live-updates-away]")), true);
  // The page used to sign out at the third refused upgrade: five, with growing pauses, keep it.
  EXPECT_TRUE(
      gui::eventually([&] { return refused_upgrades(api.state()) >= 5; }, std::chrono::minutes(2)))
      << api.state()["sockets"].dump();
  EXPECT_EQ(app.run_async("done(!document.querySelector('[data-testid=friends-gate]') && "
                          "!!document.querySelector('[data-testid=friend-row]'))"),
            true);
  const json stored = app.invoke("get_platform_tokens", json::object());
  EXPECT_TRUE(stored["ok"].value("refresh_token", json()).is_string()) << stored.dump();
  ASSERT_TRUE(gui::save_screenshot(app, "friends-live-updates-away"));

  // The socket endpoint back: the live updates return, and the friend's launcher is heard.
  api.control("/clear-faults", json::object());
  EXPECT_EQ(wait_for(app, "!" + gui::query("[data-testid=live-updates-away]")), true)
      << api.state()["sockets"].dump();
  api.control("/presence", {{"nickname", "Alex"}, {"online", true}});
  EXPECT_EQ(wait_for(app, "!!" + gui::query("[data-testid=dot-online]")), true);

  // A list that fails keeps the last one that loaded, says why with the reason beneath, and
  // offers Retry.
  api.control("/faults", {{"path", "/friends"}, {"status", 500}, {"forever", true}});
  ASSERT_TRUE(press(app, "[data-testid=friends-refresh]"));
  EXPECT_EQ(
      wait_for(app, text_of("list-failure") + "?.includes('The Quarnel server ran into an error')"),
      true);
  EXPECT_EQ(wait_for(app, text_of("list-failure") + "?.includes('(500)')"), true);
  EXPECT_EQ(wait_for(app, text_of("friend-list") + "?.includes('Alex')"), true);
  ASSERT_TRUE(gui::save_screenshot(app, "friends-list-failure"));
  api.control("/clear-faults", json::object());
  ASSERT_TRUE(press(app, "[data-testid=list-retry]"));
  EXPECT_EQ(wait_for(app, "!" + gui::query("[data-testid=list-failure]")), true);

  // Revoked on the server: the next refresh is refused, which alone ends the sign-in, and the
  // page says so.
  api.control("/revoke", {{"nickname", "Steve"}});
  ASSERT_TRUE(press(app, "[data-testid=friends-refresh]"));
  EXPECT_EQ(wait_for(app, gui::toast_with("Quarnel session expired. Sign in again.")), true)
      << gui::toasts_shown(app);
  EXPECT_EQ(wait_for(app, "!!" + gui::query("[data-testid=friends-gate]")), true);
}

TEST(OnlineOutages, ScreensSayWhatTheyDoNotKnowAndAHeldListCanBeStopped) {
  fakes::IsolatedHome home;
  write_settings(home, "ru");
  gui::VersionServices versions("not a jar", std::chrono::milliseconds(0));
  gui::OwnApiProcess api((home.path() / "own-api.log").string());
  api.control("/seed", json::parse(R"({"users": [{"nickname": "Steve"}, {"nickname": "Alex"},
      {"nickname": "Bo"}], "friends": [["Steve", "Alex"], ["Steve", "Bo"]],
      "rooms": [{"owner": "Steve", "name": "Base"}],
      "presence": {"Alex": {"online": true, "activity": {"kind": "launcher"}}}})"));
  // The API unreachable at start: every list's connection is dropped unanswered.
  for (const char* path : {"/friends", "/rooms", "/rooms/friends", "/presence/friends"})
    api.control("/faults", {{"path", path}, {"refuse", true}, {"forever", true}});
  LauncherUnderTest app(home.path(), file_credentials());
  sign_in(app, api);

  ASSERT_TRUE(press(app, "[data-testid=tab-friends]")) << app.app_log();
  EXPECT_EQ(wait_for(app, text_in("friends", "list-failure") +
                              "?.includes('Не удалось связаться с сервером Quarnel')"),
            true)
      << app.app_log();
  EXPECT_EQ(app.run_async("done(document.querySelector('[data-testid=friend-list]')?.textContent"
                          ".includes('Пока нет друзей'))"),
            false);
  ASSERT_TRUE(gui::save_screenshot(app, "friends-unreachable"));
  ASSERT_TRUE(press(app, "[data-testid=tab-rooms]"));
  EXPECT_EQ(wait_for(app, text_in("rooms", "list-failure") +
                              "?.includes('Не удалось связаться с сервером Quarnel')"),
            true);
  EXPECT_EQ(wait_for(app, text_of("own-rooms") + "?.includes('Список не загрузился')"), true);
  EXPECT_EQ(app.run_async("done(document.querySelector('[data-testid=own-rooms]')?.textContent"
                          ".includes('Пока нет комнат'))"),
            false);
  ASSERT_TRUE(gui::save_screenshot(app, "rooms-unreachable"));

  // Back: Retry lists what the user has.
  api.control("/clear-faults", json::object());
  ASSERT_TRUE(press(app, "[data-testid=screen-rooms] [data-testid=list-retry]"));
  EXPECT_EQ(wait_for(app, text_of("own-rooms") + "?.includes('Base')"), true);
  // The friends tab, shown again, loads anew; with presence not loading, nobody is called
  // offline: it is not known.
  api.control("/faults", {{"path", "/presence/friends"}, {"refuse", true}, {"forever", true}});
  ASSERT_TRUE(press(app, "[data-testid=tab-friends]"));
  ASSERT_EQ(wait_for(app, count_of("[data-testid=dot-unknown]") + " === 2"), true);
  EXPECT_EQ(wait_for(app, text_of("friend-list") + "?.includes('статус неизвестен')"), true);
  EXPECT_EQ(app.run_async("done(" + count_of("[data-testid=dot-offline]") + ")"), 0);
  ASSERT_TRUE(gui::save_screenshot(app, "friends-presence-unknown"));
  api.control("/clear-faults", json::object());
  ASSERT_TRUE(press(app, "[data-testid=friends-refresh]"));
  ASSERT_EQ(wait_for(app, count_of("[data-testid=dot-online]") + " === 1"), true);

  // Presence that then fails (an error answer, a broken body, a dropped connection) keeps the
  // last known states: Alex stays online.
  for (const json& fault :
       {json{{"status", 500}}, json{{"broken", true}}, json{{"refuse", true}}}) {
    json injected = fault;
    injected["path"] = "/presence/friends";
    injected["forever"] = true;
    api.control("/faults", injected);
    const int asked = presence_requests(api);
    ASSERT_TRUE(press(app, "[data-testid=friends-refresh]"));
    EXPECT_TRUE(gui::eventually([&] { return presence_requests(api) > asked; })) << fault.dump();
    EXPECT_EQ(wait_for(app, "!" + gui::query("[data-testid=friends-refresh][aria-busy]")), true);
    EXPECT_EQ(app.run_async("done(" + count_of("[data-testid=dot-online]") + ")"), 1)
        << fault.dump();
    EXPECT_EQ(app.run_async("done(" + count_of("[data-testid=dot-offline]") + ")"), 1)
        << fault.dump();
    api.control("/clear-faults", json::object());
  }

  // A server that holds the list: the page says it waits and lets the user stop, and keeps
  // the friends it knew.
  api.control("/faults", {{"path", "/friends"}, {"stall", true}});
  ASSERT_TRUE(press(app, "[data-testid=friends-refresh]"));
  ASSERT_EQ(wait_for(app, text_in("friends", "list-waiting") +
                              "?.includes('Ждём ответа сервера Quarnel')"),
            true);
  ASSERT_TRUE(gui::save_screenshot(app, "friends-list-waiting"));
  ASSERT_TRUE(press(app, "[data-testid=list-stop]"));
  EXPECT_EQ(
      wait_for(app, text_in("friends", "list-failure") + "?.includes('Ожидание остановлено')"),
      true);
  EXPECT_EQ(app.run_async("done(" + count_of("[data-testid=friend-row]") + ")"), 2);
  api.control("/release-stalled", json::object());

  // Closing a room with a guest inside asks first.
  api.control("/room-member", {{"owner", "Steve"}, {"nickname", "Alex"}});
  ASSERT_TRUE(press(app, "[data-testid=tab-rooms]"));
  ASSERT_TRUE(press(app, "[data-testid=own-room]"));
  ASSERT_EQ(wait_for(app, count_of("[data-testid=room-member]") + " === 2"), true);
  ASSERT_TRUE(press(app, "[data-testid=room-close]"));
  ASSERT_EQ(wait_for(app, "!!" + gui::query("[data-testid=room-close-confirm]")), true);
  ASSERT_TRUE(gui::save_screenshot(app, "room-close-confirm"));
  ASSERT_TRUE(press(app, "[data-testid=room-close-confirm]"));
  EXPECT_EQ(wait_for(app, gui::toast_with("Комната закрыта")), true) << gui::toasts_shown(app);
  EXPECT_TRUE(gui::eventually([&] { return api.state()["rooms"].empty(); }));
}

}  // namespace
