// LAN bridge sessions carried by the windows' own data channels without the page: a host
// session at a loopback "world" and a guest session with its "game", each piped to one end of a
// real peer connection, with checked streams both ways.
#include "shell/lan_pipe.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "fakes/loopback_tcp.hpp"
#include "fakes/pattern_flow.hpp"
#include "fakes/recording_app_handle.hpp"
#include "infra/base64.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"
#include "shell/peer_links_fixture.hpp"

namespace {

namespace lan_bridge = services::game::runtime::lan_bridge;
using peer_links_tests::Event;
using peer_links_tests::json;

constexpr std::uint64_t MiB = 1024 * 1024;

class LanPipe : public peer_links_tests::PeerLinksFixture {
 protected:
  void SetUp() override {
    PeerLinksFixture::SetUp();
    lan_bridge::set_pacing({.forward_gate_wait = std::chrono::hours(1)});
    host = create("main");
    guest = create("main");
    host_channel =
        ok("main", "create_data_channel", {{"connectionId", host}, {"label", "qrnl"}})["channelId"];
    connect(host, guest);
    auto announced = windows.wait([](const Event& e) { return e.name == "peer-data-channel"; });
    ASSERT_TRUE(announced);
    guest_channel = announced->payload["channel_id"];
  }
  void TearDown() override {
    lan_bridge::reset_for_tests();
    PeerLinksFixture::TearDown();
  }

  json pipe(std::uint64_t connection, std::uint32_t channel, const std::string& session) {
    return ok("main", "pipe_to_lan_bridge",
              {{"connectionId", connection}, {"channelId", channel}, {"sessionId", session}});
  }

  // The guest's game through both bridges to the world: guest session "host-user" at the guest
  // end, host session "guest-user" at the host end, as the rooms screen names them.
  fakes::TcpSocket game, world_side;
  void join_world() {
    pipe(guest, guest_channel, "host-user");
    pipe(host, host_channel, "guest-user");
    const auto port = lan_bridge::start_guest(app, "host-user");
    ASSERT_TRUE(port) << port.error();
    guest_port = *port;
    game = fakes::connect_loopback(guest_port);
    ASSERT_TRUE(game.valid());
    ASSERT_TRUE(lan_bridge::start_host(app, "guest-user", world.port()));
    world_side = world.accept();
    ASSERT_TRUE(world_side.valid());
    ASSERT_TRUE(lan_bridge::guest_allow_forward("host-user"));
  }

  std::size_t page_events(std::string_view bridge_event) {
    std::size_t count = app.events_named(bridge_event).size();
    for (const auto& e : windows.all())
      if (e.name == "peer-channel-message" && e.payload.contains("data_b64")) ++count;
    return count;
  }

  std::uint64_t host = 0, guest = 0;
  std::uint16_t guest_port = 0;
  std::uint32_t host_channel = 0, guest_channel = 0;
  fakes::RecordingAppHandle app;
  fakes::LoopbackListener world;
};

TEST_F(LanPipe, CarriesBothWaysIntactWithoutThePageAndGivesTheSessionBackWhenUnpiped) {
  join_world();
  {
    // Writers far ahead of what arrived, so the bridges' own windows are what holds them back.
    fakes::PatternFlow up(game, world_side, 3, 24 * MiB, 16 * MiB);
    fakes::PatternFlow down(world_side, game, 4, 24 * MiB, 16 * MiB);
    EXPECT_TRUE(up.wait_received(24 * MiB, std::chrono::seconds(60))) << up.report();
    EXPECT_TRUE(down.wait_received(24 * MiB, std::chrono::seconds(60))) << down.report();
  }
  EXPECT_EQ(page_events("lan-bridge-data"), 0u) << "a chunk went through the page";

  // Unpiped, the guest session's reads go to the page again as data events (the flows closed
  // the first game's connection; the guest listens again, and lets the next one through at once).
  ok("main", "unpipe_lan_bridge", {{"connectionId", guest}, {"channelId", guest_channel}});
  lan_bridge::set_pacing({.forward_gate_wait = std::chrono::milliseconds(0)});
  game = fakes::connect_loopback(guest_port);
  ASSERT_TRUE(game.send_all("after"));
  EXPECT_TRUE(app.wait_until([](const std::vector<fakes::RecordedEvent>& events) {
    for (const auto& e : events)
      if (e.name == "lan-bridge-data") return true;
    return false;
  }));
}

// The peer's "my game's connection ended" comes as a text among the piped binary messages: the
// game gets every byte sent before it, then sees its connection end; the page hears of it too.
TEST_F(LanPipe, ThePeersEndOfTheStreamEndsTheGamesConnectionAfterTheBytesBeforeIt) {
  join_world();
  // Many messages, so that some still wait for the game when the end arrives.
  std::string last;
  for (int i = 0; i < 64; ++i) {
    const std::string piece(16 * 1024, static_cast<char>('a' + i % 26));
    last += piece;
    ok("main", "send",
       {{"connectionId", host},
        {"channelId", host_channel},
        {"dataB64", infra::base64::encode(piece)}});
  }
  ok("main", "send",
     {{"connectionId", host}, {"channelId", host_channel}, {"text", "tunnel:close"}});
  EXPECT_TRUE(game.read_exactly(last.size()) == last) << "the bytes before the end were cut";
  EXPECT_TRUE(game.reads_end()) << "the game's connection outlived the peer's";
  EXPECT_TRUE(windows.wait([](const Event& e) {
    return e.name == "peer-channel-message" && e.payload.value("text", "") == "tunnel:close";
  }));
}

TEST_F(LanPipe, AWorldThatDoesNotReadEndsTheChannelPastTheBoundInsteadOfGrowing) {
  join_world();
  // The world reads nothing: the guest's bytes pile up at the host's end until its bound.
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    const std::string chunk(64 * 1024, 'x');
    while (!stop && game.send_all(chunk)) {
    }
  });
  auto closed = windows.wait([](const Event& e) { return e.name == "peer-channel-close"; });
  stop = true;
  ::shutdown(game.fd(), SHUT_RDWR);
  writer.join();
  ASSERT_TRUE(closed) << "the channel stayed open with the world not reading";
}

TEST_F(LanPipe, PipingNeedsASessionAndTheWindowsOwnConnection) {
  auto missing = call("main", "pipe_to_lan_bridge", {{"connectionId", host}, {"channelId", 1}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "a pipe needs a sessionId");
  auto foreign = call("other", "pipe_to_lan_bridge",
                      {{"connectionId", host}, {"channelId", 1}, {"sessionId", "s"}});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), "no peer connection " + std::to_string(host));
}

}  // namespace
