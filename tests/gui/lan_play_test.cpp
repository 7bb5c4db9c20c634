// LAN play through a room, end to end: three real programs (a host and two guests, each in its
// own display and home) signed in to the fake API server as different users. Each guest's link
// to the host turns ready over the windows' native peer connections; the host shares a world
// (a fake LAN game server on loopback), each guest joins it, and a fake game client on the
// address the guest's screen shows exchanges checked byte streams with the server through both
// LAN bridges and the data channel. A guest leaving the room ends its own session at the host
// while the other guest's streams keep flowing; a game that sends far more at once than the
// tunnel holds is slowed, not cut. When either game ends its connection, the other's ends too,
// and the guest's game joining again gets a connection of its own at the world.
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "gui/lan_room.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

using gui::press;
using gui::seen;
using gui::text_of;
using gui::wait_for;
using namespace gui::lan_room;
using nlohmann::json;

constexpr std::uint64_t MiB = 1024 * 1024;

// The host and Gina in their room, each link ready; the host shares its world and Gina's game
// joins it.
class LanPlay : public testing::Test {
 protected:
  void SetUp() override {
    seed(api);
    host = start_player(api, "Hostess", false);
    gina = start_player(api, "Gina", true);
    ASSERT_TRUE(open_room(*host->app)) << host->app->app_log();
    ASSERT_TRUE(open_room(*gina->app)) << gina->app->app_log();
    ASSERT_TRUE(seen(*host->app, link_status_is("готово · direct")))
        << wait_for(*host->app, text_of("room-link-status")) << host->app->app_log();
    ASSERT_TRUE(seen(*gina->app, link_status_is("готово · direct")))
        << wait_for(*gina->app, text_of("room-link-status")) << gina->app->app_log();
    // The host's game opened its world to LAN on this port; the host shares it.
    ASSERT_TRUE(share_world(*host->app, lan_world.port())) << gui::toasts_shown(*host->app);
    gina_port = join_world(*gina->app);
    ASSERT_NE(gina_port, 0) << gina->app->app_log();
    gina_game = connect_game(lan_world, gina_port);
    ASSERT_TRUE(gina_game.client.valid() && gina_game.server.valid())
        << host->app->app_log() << gina->app->app_log();
  }

  fakes::TempDir logs;
  // The version lists of the play screen and the room's game block.
  gui::VersionServices versions{"not a jar", std::chrono::milliseconds(0)};
  gui::OwnApiProcess api{(logs.path() / "own-api.log").string()};
  std::unique_ptr<Player> host;
  std::unique_ptr<Player> gina;
  fakes::LoopbackListener lan_world;
  std::uint16_t gina_port = 0;
  GameLink gina_game;
};

TEST_F(LanPlay, ASharedWorldCarriesEachGuestsGameAndALeavingGuestEndsOnlyItsOwnSession) {
  GameTraffic gina_traffic(gina_game, 10, 4 * MiB);
  ASSERT_TRUE(gina_traffic.up.wait_received(4 * MiB)) << gina_traffic.up.report();
  ASSERT_TRUE(gina_traffic.down.wait_received(4 * MiB)) << gina_traffic.down.report();
  ASSERT_TRUE(gui::save_screenshot(*host->app, "lan-play-host-sharing"));
  ASSERT_TRUE(gui::save_screenshot(*gina->app, "lan-play-guest-joined"));

  // A second guest joins the room by its name, then the world.
  auto gus = start_player(api, "Gus", true);
  ASSERT_TRUE(join_room_by_name(*gus->app)) << gus->app->app_log();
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
  // What each page's pumps counted, for a failure message.
  const auto pumps = [&] {
    return "\nhost's pumps: " + tunnel_stats(*host->app) + "\nGina's: " + tunnel_stats(*gina->app) +
           "\nGus's: " + tunnel_stats(*gus->app);
  };
  // Every direction of both guests carries on at once.
  for (auto* flow : {&gina_traffic.up, &gina_traffic.down, &gus_traffic.up, &gus_traffic.down})
    ASSERT_TRUE(flow->wait_received(5 * MiB)) << flow->report() << pumps();
  ASSERT_TRUE(press(*gina->app, "[data-testid=room-leave]"));
  EXPECT_TRUE(gina_traffic.up.wait_cut()) << "the host kept the leaving guest's session";
  EXPECT_TRUE(gina_traffic.down.wait_cut()) << "the guest kept its bridge after leaving";
  const std::uint64_t up_at_leave = gus_traffic.up.received();
  const std::uint64_t down_at_leave = gus_traffic.down.received();
  EXPECT_TRUE(gus_traffic.up.wait_received(up_at_leave + 2 * MiB))
      << gus_traffic.up.report() << pumps();
  EXPECT_TRUE(gus_traffic.down.wait_received(down_at_leave + 2 * MiB))
      << gus_traffic.down.report() << pumps();
  EXPECT_TRUE(seen(*host->app, link_status_is("готово · direct")))
      << wait_for(*host->app, text_of("room-link-status"));
  // The tunnel the host shows is Gus's, still connected.
  EXPECT_TRUE(seen(*host->app, text_of("room-bridge-status") + " === 'connected'"))
      << wait_for(*host->app, text_of("room-bridge-status")) << host->app->app_log();
  for (auto* flow : {&gina_traffic.up, &gina_traffic.down, &gus_traffic.up, &gus_traffic.down})
    EXPECT_EQ(flow->corrupt_at(), std::nullopt);
  ASSERT_TRUE(gui::save_screenshot(*host->app, "lan-play-host-after-leave"));
}

TEST_F(LanPlay, AGameBurstOf64MiBPassesWholeThroughTheTunnel) {
  // The world writes 64 MiB as fast as its socket takes them, far past what the host's page
  // may hold for the channel; the guest's game answers with a little of its own.
  fakes::PatternFlow burst(gina_game.server, gina_game.client, 30, 64 * MiB, 64 * MiB);
  fakes::PatternFlow answer(gina_game.client, gina_game.server, 31, 1 * MiB);
  EXPECT_TRUE(burst.wait_received(64 * MiB))
      << burst.report() << "\nhost's pumps: " << tunnel_stats(*host->app)
      << "\nGina's: " << tunnel_stats(*gina->app) << "\n"
      << gui::toasts_shown(*host->app);
  EXPECT_TRUE(answer.wait_received(1 * MiB)) << answer.report();
  EXPECT_EQ(burst.corrupt_at(), std::nullopt);
  EXPECT_EQ(answer.corrupt_at(), std::nullopt);
  EXPECT_TRUE(seen(*host->app, text_of("room-bridge-status") + " === 'connected'"))
      << wait_for(*host->app, text_of("room-bridge-status"))
      << "\nhost's pumps: " << tunnel_stats(*host->app) << host->app->app_log();
}

// Each game connection through the tunnel is one stream: the world closing it is seen by the
// guest's game, which joins again on a new connection of the world's (never the host's old one
// spliced to it), and the guest's game leaving is seen by the world.
TEST_F(LanPlay, TheEndOfEitherGamesConnectionEndsTheOthersAndAJoinAgainGetsANewOne) {
  ASSERT_TRUE(gina_game.client.send_all("handshake-1"));
  ASSERT_EQ(gina_game.server.read_exactly(11), "handshake-1");
  ASSERT_TRUE(gina_game.server.send_all("greeting-1"));
  ASSERT_EQ(gina_game.client.read_exactly(10), "greeting-1");

  gina_game.server.close();  // the host's game closes the guest's connection
  EXPECT_TRUE(gina_game.client.reads_end())
      << "the guest's game stayed connected to a world that went\n"
      << host->app->app_log() << gina->app->app_log();
  EXPECT_TRUE(seen(*gina->app, text_of("room-bridge-status") + " === 'listening'"))
      << wait_for(*gina->app, text_of("room-bridge-status"));

  // The guest's game joins again: the world sees a new connection whose first bytes are the
  // new handshake, and the game gets the world's new greeting first.
  GameLink again = connect_game(lan_world, gina_port);
  ASSERT_TRUE(again.client.valid() && again.server.valid());
  ASSERT_TRUE(again.client.send_all("handshake-2"));
  EXPECT_EQ(again.server.read_exactly(11), "handshake-2") << host->app->app_log();
  ASSERT_TRUE(again.server.send_all("greeting-2"));
  EXPECT_EQ(again.client.read_exactly(10), "greeting-2") << gina->app->app_log();
  EXPECT_TRUE(seen(*host->app, text_of("room-bridge-status") + " === 'connected'"))
      << wait_for(*host->app, text_of("room-bridge-status"));

  again.client.close();  // the guest's game leaves
  EXPECT_TRUE(again.server.reads_end()) << "the world kept the connection of a game that left\n"
                                        << host->app->app_log();
  EXPECT_TRUE(seen(*host->app, text_of("room-bridge-status") + " === 'ended'"))
      << wait_for(*host->app, text_of("room-bridge-status"));
  EXPECT_TRUE(seen(*gina->app, text_of("room-bridge-status") + " === 'listening'"))
      << wait_for(*gina->app, text_of("room-bridge-status"));
  ASSERT_TRUE(gui::save_screenshot(*host->app, "lan-play-host-guest-left-game"));

  // And once more, the tunnel carries a third connection whole.
  GameLink third = connect_game(lan_world, gina_port);
  ASSERT_TRUE(third.client.valid() && third.server.valid());
  GameTraffic traffic(third, 40, 1 * MiB);
  EXPECT_TRUE(traffic.up.wait_received(1 * MiB)) << traffic.up.report();
  EXPECT_TRUE(traffic.down.wait_received(1 * MiB)) << traffic.down.report();
  EXPECT_EQ(traffic.up.corrupt_at(), std::nullopt);
  EXPECT_EQ(traffic.down.corrupt_at(), std::nullopt);
}

}  // namespace
