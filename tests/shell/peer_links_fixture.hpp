/*
 * Lets a test use the asynchronous peer links step by step. Operations go in through call or ok,
 * which block until the reply callback has run; events come back through the emitter into one
 * locked list that tests search with wait. The list is never emptied, so an event that came before
 * the wait is still found. The connect helper plays the signalling between two connections by
 * reading candidates from that list and handing each to the other side.
 */
#pragma once
// Two or more of the windows' peer connections over real loopback connections: the operations
// as a page calls them, every event the links send, and a connect of two of them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/peer_links.hpp"

namespace peer_links_tests {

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
    // Holds a pointer to this object, which must therefore outlive the links that were given the
    // emitter.
    return [this](const std::string& label, std::string_view name, std::string payload) {
      {
        std::lock_guard guard(mutex_);
        events_.push_back({label, std::string(name), json::parse(payload)});
      }
      // Notified after the lock is released, so a woken waiter can take it at once.
      changed_.notify_all();
    };
  }
  // The first event from position `from` on that matches; none after the limit.
  std::optional<Event> wait(const std::function<bool(const Event&)>& match, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::optional<Event> found;
    // Each wake searches again from the given position. The match function runs with the mutex
    // held and must not call wait or all, which would lock it a second time.
    changed_.wait_for(lock, 60s, [&] {
      for (std::size_t i = from; i < events_.size(); ++i)
        if (match(events_[i])) return found = events_[i], true;
      return false;
    });
    return found;
  }
  // Returns a copy, so a caller can walk through it while more events arrive.
  std::vector<Event> all() {
    std::lock_guard guard(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

class PeerLinksFixture : public ::testing::Test {
 protected:
  // Runs after the links are constructed but before a test creates its first connection. A derived
  // fixture has to call it before its own creates.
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
  // A failed operation marks the test as failed and returns a null value, but does not stop the
  // test.
  json ok(const std::string& label, std::string_view op, json args = json::object()) {
    auto answer = call(label, op, std::move(args));
    EXPECT_TRUE(answer) << op << ": " << answer.error();
    return answer ? json::parse(answer->dump()) : json();
  }
  std::uint64_t create(const std::string& label) {
    // With no ICE servers, only the machine's own addresses become candidates.
    return ok(label, "create",
              {{"configuration", {{"iceServers", json::array()}}}})["connectionId"];
  }

  // Offer from `a`, answer from `b`, every candidate handed across, until both channels open.
  void connect(std::uint64_t a, std::uint64_t b) {
    // One side needs a data channel already, or no channel opens and the loop below runs into the
    // time limit. Both remote descriptions are set before the first candidate is handed over.
    const json offer = ok("main", "create_offer", {{"connectionId", a}});
    EXPECT_EQ(offer["type"], "offer");
    EXPECT_EQ(ok("main", "set_local_description",
                 {{"connectionId", a}, {"description", offer}})["signaling_state"],
              "have-local-offer");
    ok("main", "set_remote_description", {{"connectionId", b}, {"description", offer}});
    const json answer = ok("main", "create_answer", {{"connectionId", b}});
    ok("main", "set_local_description", {{"connectionId", b}, {"description", answer}});
    ok("main", "set_remote_description", {{"connectionId", a}, {"description", answer}});
    // Starts at the first event, so candidates found while the descriptions were exchanged are not
    // missed.
    std::size_t seen = 0;
    std::set<std::uint64_t> open;
    while (open.size() < 2) {
      auto next = windows.wait([](const Event&) { return true; }, seen);
      // A failed ASSERT returns from this helper only; the calling test goes on.
      ASSERT_TRUE(next) << "the channels never opened";
      ++seen;
      const auto from = next->payload["connection_id"].get<std::uint64_t>();
      if (next->name == "peer-channel-open") open.insert(from);
      if (next->name != "peer-ice-candidate" || next->payload["candidate"].is_null()) continue;
      // Events use snake_case names and operations camelCase ones, so the candidate is rebuilt
      // field by field.
      const json& c = next->payload["candidate"];
      ok("main", "add_ice_candidate",
         {{"connectionId", from == a ? b : a},
          {"candidate",
           {{"candidate", c["candidate"]},
            {"sdpMid", c["sdp_mid"]},
            {"sdpMLineIndex", c["sdp_m_line_index"]}}}});
    }
  }

  // Declared before the links, so it is destroyed after them and an event sent while they shut
  // down still finds its list.
  Windows windows;
  shell::PeerLinks links{windows.emitter()};
};

}  // namespace peer_links_tests
