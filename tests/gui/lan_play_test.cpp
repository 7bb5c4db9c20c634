// LAN play through a room, end to end: three real programs (a host and two guests, each in its
// own display and home) signed in to the fake API server as different users. Each guest's link
// to the host turns ready over the windows' native peer connections; the host shares a world
// (a fake LAN game server on loopback), each guest joins it, and a fake game client on the
// address the guest's screen shows exchanges checked byte streams with the server through both
// LAN bridges and the data channel. A guest leaving the room ends its own session at the host
// while the other guest's streams keep flowing.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "fakes/loopback_tcp.hpp"
#include "fakes/pattern_flow.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/own_api_process.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

using gui::LauncherUnderTest;
using gui::press;
using gui::seen;
using gui::text_of;
using gui::wait_for;
using nlohmann::json;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr const char* ROOM = "Lan evening";
constexpr const char* CLOSED_PORT = "http://127.0.0.1:9";

// One player's program in its own home, signed in to the fake API server.
struct Player {
  fakes::IsolatedHome home;
  std::unique_ptr<LauncherUnderTest> app;
};

// A guest plays with an Ely.by account: joining a world needs an online one.
void write_ely_account(const fakes::IsolatedHome& home, const std::string& name) {
  const json profile = {
      {"nickname", name}, {"ely_username", name}, {"ely_uuid", "0f1e2d3c4b5a69788796a5b4c3d2e1f0"}};
  fakes::write_file(home.launcher_dir() / "accounts.json",
                    json{{"active_id", "la_aaaaaaaaaaaaaaaa"},
                         {"accounts", {{{"id", "la_aaaaaaaaaaaaaaaa"}, {"profile", profile}}}}}
                        .dump());
}

std::unique_ptr<Player> start_player(gui::OwnApiProcess& api, const std::string& nickname,
                                     bool guest) {
  auto player = std::make_unique<Player>();
  fakes::write_file(player->home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  if (guest) write_ely_account(player->home, nickname);
  // Host candidates on loopback only; the Ely.by and skin services an Ely account may ask for
  // point at a closed port: nothing of the test leaves 127.0.0.1.
  std::map<std::string, std::string> env = {{"QUARNEL_CREDENTIAL_STORE", "file"},
                                            {"QUARNEL_PEER_HOST_ADDRESSES", "127.0.0.1"},
                                            {"QUARNEL_LAN_ROUTE_PROBE_IP", "127.0.0.1"}};
  for (const char* name :
       {"QUARNEL_ELY_ACCOUNT_URL", "QUARNEL_ELY_AUTH_URL", "QUARNEL_ELY_SKINS_URL",
        "QUARNEL_SKIN_RENDER_URL", "QUARNEL_OPTIFINE_URL", "QUARNEL_MC_SESSION_URL",
        "QUARNEL_MOJANG_API_URL", "QUARNEL_MC_SERVICES_URL"})
    env[name] = CLOSED_PORT;
  player->app =
      std::make_unique<LauncherUnderTest>(player->home.path(), gui::LaunchOptions{.env = env});
  const json tokens = api.control("/login", {{"nickname", nickname}});
  const json stored = player->app->invoke(
      "set_platform_tokens",
      {{"accessToken", tokens["access_token"]}, {"refreshToken", tokens["refresh_token"]}});
  if (stored != json{{"ok", nullptr}}) throw std::runtime_error("tokens: " + stored.dump());
  if (!gui::reload_page(*player->app))
    throw std::runtime_error("no page after sign-in:\n" + player->app->app_log());
  return player;
}

bool open_room(LauncherUnderTest& app) {
  const std::string row =
      "[...document.querySelectorAll('[data-testid=own-room]')].find((r) => "
      "r.textContent.includes(" +
      json(ROOM).dump() + "))";
  return press(app, "[data-testid=tab-rooms]") && seen(app, "!!" + row) &&
         app.run_async("const r = " + row + "; r?.click(); done(!!r);") == true &&
         seen(app, text_of("room-title") + " === " + json(ROOM).dump());
}

std::string link_status_is(const std::string& text) {
  return text_of("room-link-status") + " === " + json(text).dump();
}

// Joins the shared world as the guest's user would, and the local port its screen then shows.
std::uint16_t join_world(LauncherUnderTest& app) {
  if (!press(app, "[data-testid=room-join-world]")) return 0;
  const json address =
      wait_for(app, "/^127\\.0\\.0\\.1:\\d+$/.test(" + text_of("room-connect-address") +
                        " ?? '') && " + text_of("room-connect-address"));
  std::smatch port;
  const std::string text = address.is_string() ? address.get<std::string>() : "";
  if (!std::regex_match(text, port, std::regex(R"(127\.0\.0\.1:(\d+))"))) return 0;
  return static_cast<std::uint16_t>(std::stoi(port[1]));
}

// A game's connection through the tunnel: the client on the guest's address and the server's
// end of it at the host's LAN port.
struct GameLink {
  fakes::TcpSocket client;
  fakes::TcpSocket server;
};

GameLink connect_game(const fakes::LoopbackListener& lan_world, std::uint16_t guest_port) {
  GameLink link{fakes::connect_loopback(guest_port), fakes::TcpSocket()};
  // The host's bridge connects only once the guest's game has asked for the tunnel.
  if (link.client.valid()) link.server = lan_world.accept();
  return link;
}

// Both directions of one game connection, each with a stream of its own.
struct GameTraffic {
  GameTraffic(const GameLink& link, std::uint32_t seed, std::uint64_t total)
      : up(link.client, link.server, seed, total),
        down(link.server, link.client, seed + 1, total) {}
  fakes::PatternFlow up;    // the guest's game to the world
  fakes::PatternFlow down;  // the world to the guest's game
};

TEST(LanPlay, ASharedWorldCarriesEachGuestsGameAndALeavingGuestEndsOnlyItsOwnSession) {
  fakes::TempDir logs;
  // The version lists of the play screen and the room's game block.
  gui::VersionServices versions("not a jar", std::chrono::milliseconds(0));
  gui::OwnApiProcess api((logs.path() / "own-api.log").string());
  api.control("/seed", json::parse(R"({"users": [{"nickname": "Hostess"},
      {"nickname": "Gina"}, {"nickname": "Gus"}], "friends": [["Hostess", "Gina"],
      ["Hostess", "Gus"]], "rooms": [{"owner": "Hostess", "name": "Lan evening",
      "members": ["Gina"], "max_players": 4, "game_version": "1.0"}]})"));

  auto host = start_player(api, "Hostess", false);
  auto gina = start_player(api, "Gina", true);
  ASSERT_TRUE(open_room(*host->app)) << host->app->app_log();
  ASSERT_TRUE(open_room(*gina->app)) << gina->app->app_log();
  ASSERT_TRUE(seen(*host->app, link_status_is("готово · direct")))
      << wait_for(*host->app, text_of("room-link-status")) << host->app->app_log();
  ASSERT_TRUE(seen(*gina->app, link_status_is("готово · direct")))
      << wait_for(*gina->app, text_of("room-link-status")) << gina->app->app_log();

  // The host's game opened its world to LAN on this port; the host shares it.
  fakes::LoopbackListener lan_world;
  ASSERT_TRUE(
      gui::fill(*host->app, "[data-testid=room-lan-port]", std::to_string(lan_world.port())));
  ASSERT_TRUE(press(*host->app, "[data-testid=room-share-world]"));
  ASSERT_TRUE(seen(*host->app, gui::toast_with("Мир готов к подключению")));
  ASSERT_TRUE(seen(*host->app, text_of("room-connect-address") +
                                   " === '127.0.0.1:" + std::to_string(lan_world.port()) + "'"));

  const std::uint16_t gina_port = join_world(*gina->app);
  ASSERT_NE(gina_port, 0) << gina->app->app_log();
  GameLink gina_game = connect_game(lan_world, gina_port);
  ASSERT_TRUE(gina_game.client.valid() && gina_game.server.valid())
      << host->app->app_log() << gina->app->app_log();
  GameTraffic gina_traffic(gina_game, 10, 4 * MiB);
  ASSERT_TRUE(gina_traffic.up.wait_received(4 * MiB)) << gina_traffic.up.report();
  ASSERT_TRUE(gina_traffic.down.wait_received(4 * MiB)) << gina_traffic.down.report();
  ASSERT_TRUE(gui::save_screenshot(*host->app, "lan-play-host-sharing"));
  ASSERT_TRUE(gui::save_screenshot(*gina->app, "lan-play-guest-joined"));

  // A second guest joins the room by its name, then the world.
  auto gus = start_player(api, "Gus", true);
  ASSERT_TRUE(press(*gus->app, "[data-testid=tab-rooms]"));
  ASSERT_TRUE(press(*gus->app, "[data-testid=rooms-join-toggle]"));
  ASSERT_TRUE(gui::fill(*gus->app, "[data-testid=room-join-text]", ROOM));
  ASSERT_TRUE(press(*gus->app, "[data-testid=room-join-submit]"));
  ASSERT_TRUE(seen(*gus->app, text_of("room-title") + " === " + json(ROOM).dump()))
      << gus->app->app_log();
  ASSERT_TRUE(seen(*gus->app, link_status_is("готово · direct")))
      << wait_for(*gus->app, text_of("room-link-status")) << gus->app->app_log();
  ASSERT_TRUE(seen(*host->app, link_status_is("готово (2/2) · direct")))
      << wait_for(*host->app, text_of("room-link-status"));
  const std::uint16_t gus_port = join_world(*gus->app);
  ASSERT_NE(gus_port, 0) << gus->app->app_log();
  GameLink gus_game = connect_game(lan_world, gus_port);
  ASSERT_TRUE(gus_game.client.valid() && gus_game.server.valid()) << host->app->app_log();
  GameTraffic gus_traffic(gus_game, 20, 4 * MiB);
  ASSERT_TRUE(gus_traffic.up.wait_received(4 * MiB)) << gus_traffic.up.report();
  ASSERT_TRUE(gus_traffic.down.wait_received(4 * MiB)) << gus_traffic.down.report();
  ASSERT_TRUE(gui::save_screenshot(*host->app, "lan-play-host-two-guests"));

  // Both games play on; then Gina leaves the room. The host ends her session alone: the
  // world sees her connection end, while Gus's bytes keep coming both ways.
  for (auto* flow : {&gina_traffic.up, &gina_traffic.down, &gus_traffic.up, &gus_traffic.down})
    flow->extend(256 * MiB);
  ASSERT_TRUE(gus_traffic.up.wait_received(5 * MiB)) << gus_traffic.up.report();
  ASSERT_TRUE(gina_traffic.up.wait_received(5 * MiB)) << gina_traffic.up.report();
  ASSERT_TRUE(press(*gina->app, "[data-testid=room-leave]"));
  EXPECT_TRUE(gina_traffic.up.wait_cut()) << "the host kept the leaving guest's session";
  EXPECT_TRUE(gina_traffic.down.wait_cut()) << "the guest kept its bridge after leaving";
  const std::uint64_t up_at_leave = gus_traffic.up.received();
  const std::uint64_t down_at_leave = gus_traffic.down.received();
  EXPECT_TRUE(gus_traffic.up.wait_received(up_at_leave + 2 * MiB)) << gus_traffic.up.report();
  EXPECT_TRUE(gus_traffic.down.wait_received(down_at_leave + 2 * MiB)) << gus_traffic.down.report();
  EXPECT_TRUE(seen(*host->app, link_status_is("готово · direct")))
      << wait_for(*host->app, text_of("room-link-status"));
  // The tunnel the host shows is Gus's, still connected.
  EXPECT_TRUE(seen(*host->app, text_of("room-bridge-status") + " === 'connected'"))
      << wait_for(*host->app, text_of("room-bridge-status")) << host->app->app_log();
  for (auto* flow : {&gina_traffic.up, &gina_traffic.down, &gus_traffic.up, &gus_traffic.down})
    EXPECT_EQ(flow->corrupt_at(), std::nullopt);
  ASSERT_TRUE(gui::save_screenshot(*host->app, "lan-play-host-after-leave"));
}

}  // namespace
