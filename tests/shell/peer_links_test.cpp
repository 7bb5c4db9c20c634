// The windows' peer operations over real connections: JSON arguments and answers, events to the
// owning window only, Base64 payloads, and connections that end with their window.
#include "shell/peer_links.hpp"

#include <gtest/gtest.h>

#include "infra/base64.hpp"
#include "shell/peer_links_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using peer_links_tests::Event;
using PeerLinks = peer_links_tests::PeerLinksFixture;

TEST_F(PeerLinks, ChannelsCarryTextAndBase64BetweenTwoConnectionsOfAWindow) {
  const auto a = create("main"), b = create("main");
  // Created before the connect, so that the offer includes it and both ends have a channel to
  // open.
  const json channel = ok("main", "create_data_channel", {{"connectionId", a}, {"label", "qrnl"}});
  connect(a, b);
  auto announced = windows.wait([](const Event& e) { return e.name == "peer-data-channel"; });
  ASSERT_TRUE(announced);
  // The whole payload is compared, so an added field fails here. The event comes from b, the side
  // that did not create the channel.
  EXPECT_EQ(announced->payload,
            (json{{"connection_id", b}, {"channel_id", 1}, {"label", "qrnl"}, {"ordered", true}}));

  // The explicit length of 9 keeps the leading zero byte, at which a plain literal would end.
  // Together with 0xfe and 0xff it shows that the payload is carried as bytes, not as text.
  const std::string bytes("\x00\x01\xfe\xff game", 9);
  ok("main", "send",
     {{"connectionId", a}, {"channelId", channel["channelId"]}, {"text", "ping:u1"}});
  const json queued = ok("main", "send",
                         {{"connectionId", a},
                          {"channelId", channel["channelId"]},
                          {"dataB64", infra::base64::encode(bytes)}});
  EXPECT_TRUE(queued.is_number());
  // Searches from the first event on; the text sent above is the first payload with such a field.
  auto text = windows.wait([](const Event& e) { return e.payload.contains("text"); });
  ASSERT_TRUE(text);
  EXPECT_EQ(text->payload, (json{{"connection_id", b}, {"channel_id", 1}, {"text", "ping:u1"}}));
  auto binary = windows.wait([](const Event& e) { return e.payload.contains("data_b64"); });
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->payload["data_b64"], infra::base64::encode(bytes));
  // Both connections belong to "main", so the events of either end must carry that label.
  for (const auto& e : windows.all()) EXPECT_EQ(e.label, "main") << e.name;

  const json pair = ok("main", "get_selected_pair", {{"connectionId", a}});
  // The fixture gives no ICE servers, so the chosen local candidate is an address of the machine
  // itself.
  EXPECT_EQ(pair["local_candidate_type"], "host");

  const auto bad =
      call("main", "send",
           {{"connectionId", a}, {"channelId", channel["channelId"]}, {"dataB64", "!!"}});
  ASSERT_FALSE(bad);
  // Only the beginning is compared; the rest of the message comes from the decoding and may
  // change.
  EXPECT_EQ(bad.error().rfind("invalid message payload: ", 0), 0u) << bad.error();
}

TEST_F(PeerLinks, AConnectionBelongsToItsWindowAndEndsWithIt) {
  const auto a = create("main"), b = create("main");
  const json channel = ok("main", "create_data_channel", {{"connectionId", a}, {"label", "qrnl"}});
  connect(a, b);
  // Another window gets the same error as for a number that does not exist, so it can't tell that
  // the connection is there.
  const auto theirs = call("game-console", "create_offer", {{"connectionId", a}});
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error(), "no peer connection " + std::to_string(a));

  // Another window's page loads anew: the connections of "main" stay.
  create("game-console");
  links.close_owned_by("game-console");
  // Both a and b are still counted: closing by owner goes by the label and leaves other windows
  // alone.
  EXPECT_EQ(links.count_owned_by("main"), 2u);

  // Only b's side is closed by the page; a hears of it through its channel.
  ok("main", "close", {{"connectionId", b}});
  // Both ends report to the same window, so the match has to check for a's number and not just the
  // event name.
  auto closed = windows.wait([&](const Event& e) {
    return e.name == "peer-channel-close" && e.payload["connection_id"] == a;
  });
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->payload["channel_id"], channel["channelId"]);
  // b can no longer be used once it is closed, although its window is still there.
  EXPECT_FALSE(call("main", "create_offer", {{"connectionId", b}}));

  // Ends what is left of the window, here a alone, after which its number is unknown even to its
  // former owner.
  links.close_owned_by("main");
  EXPECT_EQ(links.count_owned_by("main"), 0u);
  EXPECT_EQ(call("main", "close", {{"connectionId", a}}).error(),
            "no peer connection " + std::to_string(a));
}

// Bad arguments come back as error texts that a page can show, not as exceptions. The first three
// cases fail on the configuration, the fourth on a connection number that was never given out.
TEST_F(PeerLinks, ArgumentsThatCannotServeAreRefused) {
  struct Case {
    const char* name;
    const char* operation;
    json args;
    const char* error;
  } cases[] = {
      {"policy",
       "create",
       {{"configuration", {{"iceTransportPolicy", "none"}}}},
       "invalid iceTransportPolicy: none"},
      {"servers",
       "create",
       {{"configuration", {{"iceServers", "stun:x"}}}},
       "iceServers must be a list"},
      {"no urls",
       "create",
       {{"configuration", {{"iceServers", {json::object()}}}}},
       "an ICE server has no urls"},
      {"no such connection", "create_offer", {{"connectionId", 999}}, "no peer connection 999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = call("main", c.operation, c.args);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
  }
  // The connection has to be real, so that the errors below come from the missing description and
  // the unknown name and not from the lookup of the connection.
  const auto a = create("main");
  auto description = call("main", "set_remote_description", {{"connectionId", a}});
  EXPECT_EQ(description.error(), "a description needs a type and an sdp");
  auto unknown = call("main", "bogus", {{"connectionId", a}});
  EXPECT_EQ(unknown.error(), "unknown peer operation: bogus");
}

}  // namespace
