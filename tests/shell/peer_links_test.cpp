// The windows' peer operations over real connections: JSON arguments and answers, events to the
// owning window only, Base64 payloads, and connections that end with their window.
#include "shell/peer_links.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>

#include "infra/base64.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Event {
  std::string label, name;
  json payload;
};

// Every event the links send, and a wait for one of them.
class Windows {
 public:
  shell::PeerLinks::Emit emitter() {
    return [this](const std::string& label, std::string_view name, std::string payload) {
      {
        std::lock_guard guard(mutex_);
        events_.push_back({label, std::string(name), json::parse(payload)});
      }
      changed_.notify_all();
    };
  }
  // The first event from position `from` on that matches; none after the limit.
  std::optional<Event> wait(const std::function<bool(const Event&)>& match, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::optional<Event> found;
    changed_.wait_for(lock, 60s, [&] {
      for (std::size_t i = from; i < events_.size(); ++i)
        if (match(events_[i])) return found = events_[i], true;
      return false;
    });
    return found;
  }
  std::vector<Event> all() {
    std::lock_guard guard(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

class PeerLinks : public ::testing::Test {
 protected:
  void SetUp() override { setenv("QUARNEL_PEER_HOST_ADDRESSES", "127.0.0.1", 1); }
  void TearDown() override { unsetenv("QUARNEL_PEER_HOST_ADDRESSES"); }

  shell::CallResult call(const std::string& label, std::string_view op,
                         json args = json::object()) {
    std::promise<shell::CallResult> answer;
    auto future = answer.get_future();
    links.call(label, op, args, [&answer](shell::CallResult r) { answer.set_value(std::move(r)); });
    if (future.wait_for(60s) != std::future_status::ready)
      return std::unexpected(std::string("no answer"));
    return future.get();
  }
  json ok(const std::string& label, std::string_view op, json args = json::object()) {
    auto answer = call(label, op, std::move(args));
    EXPECT_TRUE(answer) << op << ": " << answer.error();
    return answer ? json::parse(answer->dump()) : json();
  }
  std::uint64_t create(const std::string& label) {
    return ok(label, "create",
              {{"configuration", {{"iceServers", json::array()}}}})["connectionId"];
  }

  // Offer from `a`, answer from `b`, every candidate handed across, until both channels open.
  void connect(std::uint64_t a, std::uint64_t b) {
    const json offer = ok("main", "create_offer", {{"connectionId", a}});
    EXPECT_EQ(offer["type"], "offer");
    EXPECT_EQ(ok("main", "set_local_description",
                 {{"connectionId", a}, {"description", offer}})["signaling_state"],
              "have-local-offer");
    ok("main", "set_remote_description", {{"connectionId", b}, {"description", offer}});
    const json answer = ok("main", "create_answer", {{"connectionId", b}});
    ok("main", "set_local_description", {{"connectionId", b}, {"description", answer}});
    ok("main", "set_remote_description", {{"connectionId", a}, {"description", answer}});
    std::size_t seen = 0;
    std::set<std::uint64_t> open;
    while (open.size() < 2) {
      auto next = windows.wait([](const Event&) { return true; }, seen);
      ASSERT_TRUE(next) << "the channels never opened";
      ++seen;
      const auto from = next->payload["connection_id"].get<std::uint64_t>();
      if (next->name == "peer-channel-open") open.insert(from);
      if (next->name != "peer-ice-candidate" || next->payload["candidate"].is_null()) continue;
      const json& c = next->payload["candidate"];
      ok("main", "add_ice_candidate",
         {{"connectionId", from == a ? b : a},
          {"candidate",
           {{"candidate", c["candidate"]},
            {"sdpMid", c["sdp_mid"]},
            {"sdpMLineIndex", c["sdp_m_line_index"]}}}});
    }
  }

  Windows windows;
  shell::PeerLinks links{windows.emitter()};
};

TEST_F(PeerLinks, ChannelsCarryTextAndBase64BetweenTwoConnectionsOfAWindow) {
  const auto a = create("main"), b = create("main");
  const json channel = ok("main", "create_data_channel", {{"connectionId", a}, {"label", "qrnl"}});
  connect(a, b);
  auto announced = windows.wait([](const Event& e) { return e.name == "peer-data-channel"; });
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->payload,
            (json{{"connection_id", b}, {"channel_id", 1}, {"label", "qrnl"}, {"ordered", true}}));

  const std::string bytes("\x00\x01\xfe\xff game", 9);
  ok("main", "send",
     {{"connectionId", a}, {"channelId", channel["channelId"]}, {"text", "ping:u1"}});
  const json queued = ok("main", "send",
                         {{"connectionId", a},
                          {"channelId", channel["channelId"]},
                          {"dataB64", infra::base64::encode(bytes)}});
  EXPECT_TRUE(queued.is_number());
  auto text = windows.wait([](const Event& e) { return e.payload.contains("text"); });
  ASSERT_TRUE(text);
  EXPECT_EQ(text->payload, (json{{"connection_id", b}, {"channel_id", 1}, {"text", "ping:u1"}}));
  auto binary = windows.wait([](const Event& e) { return e.payload.contains("data_b64"); });
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->payload["data_b64"], infra::base64::encode(bytes));
  for (const auto& e : windows.all()) EXPECT_EQ(e.label, "main") << e.name;

  const json pair = ok("main", "get_selected_pair", {{"connectionId", a}});
  EXPECT_EQ(pair["local_candidate_type"], "host");

  const auto bad =
      call("main", "send",
           {{"connectionId", a}, {"channelId", channel["channelId"]}, {"dataB64", "!!"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("invalid message payload: ", 0), 0u) << bad.error();
}

TEST_F(PeerLinks, AConnectionBelongsToItsWindowAndEndsWithIt) {
  const auto a = create("main"), b = create("main");
  const json channel = ok("main", "create_data_channel", {{"connectionId", a}, {"label", "qrnl"}});
  connect(a, b);
  const auto theirs = call("game-console", "create_offer", {{"connectionId", a}});
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error(), "no peer connection " + std::to_string(a));

  // Another window's page loads anew: the connections of "main" stay.
  create("game-console");
  links.close_owned_by("game-console");
  EXPECT_EQ(links.count_owned_by("main"), 2u);

  // Only b's side is closed by the page; a hears of it through its channel.
  ok("main", "close", {{"connectionId", b}});
  auto closed = windows.wait([&](const Event& e) {
    return e.name == "peer-channel-close" && e.payload["connection_id"] == a;
  });
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->payload["channel_id"], channel["channelId"]);
  EXPECT_FALSE(call("main", "create_offer", {{"connectionId", b}}));

  links.close_owned_by("main");
  EXPECT_EQ(links.count_owned_by("main"), 0u);
  EXPECT_EQ(call("main", "close", {{"connectionId", a}}).error(),
            "no peer connection " + std::to_string(a));
}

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
  const auto a = create("main");
  auto description = call("main", "set_remote_description", {{"connectionId", a}});
  EXPECT_EQ(description.error(), "a description needs a type and an sdp");
  auto unknown = call("main", "bogus", {{"connectionId", a}});
  EXPECT_EQ(unknown.error(), "unknown peer operation: bogus");
}

}  // namespace
