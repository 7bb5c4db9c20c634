/*
 * Checks what the bridge commands answer at their edges: sessions that are unknown, blank or of
 * the wrong kind, payloads that do not decode, a stop for everyone, and the lookup of the local
 * address. Commands go through the shared fixture and their answers are compared as whole results,
 * error texts included. Sockets appear where an answer alone would not show that refused bytes
 * went nowhere.
 */
#include "env/overlay.hpp"
#include "fakes/loopback_tcp.hpp"
#include "services/game/runtime/lan_bridge/bridge_fixture.hpp"

namespace lan_bridge_tests {
namespace {

using std::chrono::milliseconds;

class BridgeCommands : public BridgeTest {};

TEST_F(BridgeCommands, RefuseWhatNoSessionCanTakeAndIgnoreWhatNeedsNone) {
  fakes::LoopbackListener game;
  ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", "h"}, {"lanPort", game.port()}}),
            Result(nullptr));
  const auto fails = [](std::string message) { return Result(std::unexpected(message)); };
  struct Case {
    std::string command;
    Json args;
    Result expected;
  };
  const std::vector<Case> cases{
      {"lan_bridge_write",
       {{"sessionId", "nope"}, {"dataB64", "aGk="}},
       fails("lan bridge is not running (nope)")},
      {"lan_bridge_write",
       {{"sessionId", " \u3000"}, {"dataB64", "aGk="}},
       fails("lan bridge is not running (default)")},
      {"lan_bridge_write", {{"sessionId", "nope"}, {"dataB64", ""}}, Result(nullptr)},
      {"lan_bridge_write",
       {{"sessionId", "h"}, {"dataB64", "aGl="}},
       fails("invalid bridge payload: invalid last symbol 'l' at offset 2 (its unused bits are "
             "not zero)")},
      {"lan_bridge_write",
       {{"sessionId", "h"}, {"dataB64", "aGk"}},
       fails("invalid bridge payload: invalid length 3 (not a multiple of 4)")},
      {"lan_bridge_guest_allow_forward",
       {{"sessionId", "nope"}},
       fails("lan bridge is not running (nope)")},
      {"lan_bridge_guest_allow_forward",
       {{"sessionId", "h"}},
       fails("lan bridge is not a guest session (h)")},
      {"lan_bridge_guest_port", {{"sessionId", "h"}}, Result(nullptr)},
      {"lan_bridge_guest_port", Json::object(), Result(nullptr)},
      {"lan_bridge_stop", {{"sessionId", "nope"}}, Result(nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_EQ(call(c.command, c.args), c.expected);
  }
  // The refused payload reached nobody: the game's first bytes are the next write's.
  fakes::TcpSocket connection = game.accept();
  // The two bytes read next have to be these; had a refused payload been queued, its bytes would
  // come first.
  ASSERT_EQ(write("h", "ok"), Result(nullptr));
  EXPECT_EQ(connection.read_exactly(2), "ok");
}

// Equal ports show that a blank id, a missing id and the word "default" all reach one session.
TEST_F(BridgeCommands, BlankIdsNameTheDefaultSession) {
  const Result port = call("lan_bridge_start_guest", {{"sessionId", "\t "}});
  ASSERT_TRUE(port.has_value());
  EXPECT_EQ(call("lan_bridge_guest_port", Json::object()), port);
  EXPECT_EQ(call("lan_bridge_guest_port", {{"sessionId", "default"}}), port);
  ASSERT_TRUE(wait_for_status("default", "listening"));
}

TEST_F(BridgeCommands, StopWithoutIdEndsEverySession) {
  // Short sleeps let the host, which never finds a listener here, come round quickly and notice
  // the stop.
  lan_bridge::set_pacing({.retry_sleep = [](milliseconds) { return milliseconds(1); }});
  ASSERT_TRUE(call("lan_bridge_start_guest", {{"sessionId", "a"}}).has_value());
  ASSERT_EQ(call("lan_bridge_start_host",
                 {{"sessionId", "b"}, {"lanPort", fakes::unused_loopback_port()}}),
            Result(nullptr));
  ASSERT_EQ(call("lan_bridge_stop"), Result(nullptr));
  // The sessions leave the table before the stop is answered, so these checks need no wait. The
  // "stopped" statuses come later from the bridge's loop and do.
  EXPECT_EQ(call("lan_bridge_guest_port", {{"sessionId", "a"}}), Result(nullptr));
  EXPECT_EQ(write("b", "x"), Result(std::unexpected("lan bridge is not running (b)")));
  EXPECT_TRUE(wait_for_status("a", "stopped"));
  EXPECT_TRUE(wait_for_status("b", "stopped"));
  EXPECT_EQ(call("lan_bridge_stop"), Result(nullptr)) << "an empty table is fine too";
}

// No packet has to reach the probe address: what counts is the local address the system would use
// for it. A loopback address is of no use to other machines, so it is answered with null and not
// as an error.
TEST_F(BridgeCommands, LocalLanIpFollowsTheRouteToTheProbeAddress) {
  struct Case {
    std::string probe;
    std::function<bool(const Result&)> holds;
  };
  const std::vector<Case> cases{
      {"127.0.0.1", [](const Result& r) { return r == Result(nullptr); }},  // loopback: none
      {"::1",
       [](const Result& r) {  // no IPv4 route to it
         return !r && r.error().starts_with("local ip route failed: ");
       }},
      {"not an address",
       [](const Result& r) { return !r && r.error().starts_with("local ip route failed: "); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.probe);
    env::set("QUARNEL_LAN_ROUTE_PROBE_IP", c.probe, env::Override::yes);
    const Result answer = call("get_local_lan_ip");
    EXPECT_TRUE(c.holds(answer)) << (answer ? answer->dump() : answer.error());
  }
  // The overlay belongs to the process and would otherwise carry the last probe address into later
  // tests.
  env::reset_for_tests();
}

}  // namespace
}  // namespace lan_bridge_tests
