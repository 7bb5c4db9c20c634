// Rooms in the real program against the fake API server: a private room created with the
// native version list, a member the server adds (members, invitation, kick, close), the link
// layer on the window's own peer connection, a member's room that sets the play screen's loader
// and version, and the leave a member's launcher sends when its window closes. Screenshots of
// each view go to the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/own_api_process.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

using gui::LauncherUnderTest;
using gui::press;
using gui::reload_page;
using gui::text_of;
using gui::wait_for;
using nlohmann::json;

int invite_requests(gui::OwnApiProcess& api) {
  // The state is kept: a loop over a part of the temporary would read it after it went.
  const json state = api.state();
  int count = 0;
  for (const auto& request : state["requests"])
    if (request.value("path", std::string()) == "/rooms/invite") ++count;
  return count;
}

bool left_by(const json& state, const std::string& user, const std::string& by) {
  const json& leaves = state["room_leaves"];
  for (const auto& leave : leaves)
    if (leave["user"] == user && leave["by"] == by) return true;
  return false;
}

TEST(RoomsWindow, PrivateRoomMembersAndTheLeaveOfAClosingMember) {
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  gui::VersionServices versions("not a jar", std::chrono::milliseconds(0));
  gui::OwnApiProcess api((home.path() / "own-api.log").string());
  const json ids = api.control("/seed", json::parse(R"({"users": [{"nickname": "Hostess"},
      {"nickname": "Bobby"}], "friends": [["Hostess", "Bobby"]]})"))["users"];
  const json tokens = api.control("/login", {{"nickname", "Hostess"}});
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_CREDENTIAL_STORE", "file"},
                                              {"QUARNEL_PEER_HOST_ADDRESSES", "127.0.0.1"},
                                              {"QUARNEL_LAN_ROUTE_PROBE_IP", "127.0.0.1"}}});
  ASSERT_EQ(app.invoke("set_platform_tokens", {{"accessToken", tokens["access_token"]},
                                               {"refreshToken", tokens["refresh_token"]}}),
            (json{{"ok", nullptr}}));
  ASSERT_TRUE(reload_page(app)) << app.app_log();

  ASSERT_TRUE(press(app, "[data-testid=tab-rooms]")) << app.app_log();
  ASSERT_EQ(wait_for(app, text_of("own-rooms") + "?.includes('Пока нет комнат')"), true);
  ASSERT_TRUE(gui::save_screenshot(app, "rooms-lists-empty"));

  // A private room of the one release the loopback manifest lists.
  ASSERT_TRUE(press(app, "[data-testid=rooms-create]"));
  ASSERT_EQ(wait_for(app, text_of("room-create-version") + " === '1.0'"), true) << app.app_log();
  ASSERT_TRUE(gui::fill(app, "[data-testid=room-create-name]", "Castle"));
  ASSERT_TRUE(gui::choose_option(app, "room-create-visibility", "приватная"));
  ASSERT_TRUE(gui::fill(app, "[data-testid=room-create-password]", "abc"));
  ASSERT_TRUE(press(app, "[data-testid=room-create-submit]"));
  ASSERT_EQ(wait_for(app, gui::toast_with("Для приватной комнаты нужен пароль")), true);
  ASSERT_TRUE(gui::fill(app, "[data-testid=room-create-password]", "castle-key"));
  ASSERT_TRUE(gui::save_screenshot(app, "rooms-create-dialog"));
  ASSERT_TRUE(press(app, "[data-testid=room-create-submit]"));
  ASSERT_EQ(wait_for(app, text_of("room-title") + " === 'Castle'"), true) << app.app_log();
  EXPECT_EQ(wait_for(app, text_of("room-copy-code")), "Пароль: castle-key");

  // The server adds a member: the owner sees them, and its link layer, on the window's peer
  // connection, starts signalling towards their launcher.
  api.control("/room-member", {{"owner", "Hostess"}, {"nickname", "Bobby"}});
  ASSERT_EQ(wait_for(app, "document.querySelectorAll('[data-testid=room-member]').length === 2"),
            true);
  EXPECT_EQ(wait_for(app, text_of("room-link-status") + " === 'подключение…'"), true)
      << wait_for(app, text_of("room-link-status"));
  EXPECT_EQ(wait_for(app, text_of("room-invites") + "?.includes('Все друзья уже в комнате')"),
            true);
  const std::string host_id = ids["Hostess"].get<std::string>();
  const auto signalled = [&] {
    const json state = api.state();
    for (const auto& s : state["sockets"])
      if (s.value("from", std::string()) == host_id &&
          s.value("type", std::string()) == "peer_ready")
        return true;
    return false;
  };
  EXPECT_TRUE(gui::eventually(signalled));
  ASSERT_TRUE(gui::save_screenshot(app, "rooms-owner-view"));

  ASSERT_TRUE(press(app, "[data-testid=room-kick]"));
  ASSERT_EQ(wait_for(app, "document.querySelectorAll('[data-testid=room-member]').length === 1"),
            true);
  EXPECT_TRUE(left_by(api.state(), ids["Bobby"], ids["Hostess"]));
  ASSERT_TRUE(gui::fill(app, "[data-testid=room-invite-nickname]", "Bobby"));
  ASSERT_TRUE(press(app, "[data-testid=room-invite-submit]"));
  EXPECT_EQ(wait_for(app, gui::toast_with("Игрок приглашён")), true)
      << "toasts: " << gui::toasts_shown(app) << "\ninvite requests: " << invite_requests(api)
      << "\nfield: "
      << wait_for(app, "document.querySelector('[data-testid=room-invite-nickname]')?.value");
  ASSERT_TRUE(press(app, "[data-testid=room-close]"));
  ASSERT_EQ(wait_for(app, text_of("own-rooms") + "?.includes('Пока нет комнат')"), true);

  // A friend's room of release 1.0 for vanilla: joining it moves the play screen there from
  // the loader the user had chosen.
  ASSERT_TRUE(press(app, "[data-testid=tab-play]"));
  ASSERT_TRUE(gui::choose_option(app, "loader-picker", "Quilt"));
  ASSERT_EQ(wait_for(app, text_of("loader-picker") + " === 'Quilt'"), true);
  api.control("/seed", json::parse(R"({"rooms": [{"owner": "Bobby", "name": "Bob's world",
      "members": ["Hostess"], "game_version": "1.0", "loader": "vanilla"}]})"));
  ASSERT_TRUE(press(app, "[data-testid=tab-rooms]"));
  ASSERT_TRUE(press(app, "[data-testid=rooms-refresh]"));
  ASSERT_EQ(wait_for(app, text_of("own-rooms") + "?.includes(\"Bob's world\")"), true);
  ASSERT_TRUE(gui::save_screenshot(app, "rooms-lists-filled"));
  ASSERT_TRUE(press(app, "[data-testid=own-room]"));
  ASSERT_EQ(wait_for(app, text_of("room-title") + " === \"Bob's world\""), true);
  EXPECT_EQ(wait_for(app, gui::toast_with("Версия комнаты: vanilla 1.0")), true);
  ASSERT_TRUE(gui::save_screenshot(app, "rooms-member-view"));
  ASSERT_TRUE(press(app, "[data-testid=tab-play]"));
  EXPECT_EQ(wait_for(app, text_of("loader-picker") + " === 'Vanilla' && " +
                              text_of("version-picker") + " === '1.0'"),
            true)
      << wait_for(app, text_of("loader-picker"));

  // Closing the window as a member leaves the room.
  ASSERT_TRUE(press(app, "[data-testid=tab-rooms]"));
  // Clicked after the script answers: the window goes with the page.
  ASSERT_EQ(app.run_async("const b = document.querySelector('[aria-label=close]');"
                          " setTimeout(() => b.click(), 50); done(!!b);"),
            true);
  EXPECT_EQ(app.wait_for_exit(), 0);
  EXPECT_TRUE(gui::eventually([&] { return left_by(api.state(), ids["Hostess"], ids["Hostess"]); }))
      << app.app_log();
}

}  // namespace
