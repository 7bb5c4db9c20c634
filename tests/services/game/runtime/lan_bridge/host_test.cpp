/*
 * Plays a LAN world that a host session connects to, with commands in the place of the page. A
 * host tries its target port again and again with growing delays until a connection stands, relays
 * both ways, and ends its task when either side ends the stream; only a new start connects again.
 * Reading from the game is held back by what the page has not acknowledged, and writing by the
 * room in the session's queue. The tests replace the retry sleep and watch counters and diagnostic
 * lines, so they wait for a state and not for a length of time.
 */
#include <future>
#include <mutex>
#include <thread>

#include "fakes/loopback_tcp.hpp"
#include "services/game/runtime/lan_bridge/bridge_fixture.hpp"
#include "services/game/runtime/lan_bridge/page_window.hpp"
#include "services/game/runtime/lan_bridge/pump.hpp"

namespace lan_bridge_tests {
namespace {

using std::chrono::milliseconds;

class HostSession : public BridgeTest {};

// Tells once the bridge prints a diagnostic line containing `text`.
class SeenDiagnostic {
 public:
  explicit SeenDiagnostic(std::string text) {
    // The shared state is captured by value, so the observer does not depend on this object, and
    // call_once keeps a repeated line from setting the promise twice.
    lan_bridge::set_diagnostic_observer(
        [state = state_, text = std::move(text)](std::string_view line) {
          if (line.find(text) != std::string_view::npos)
            std::call_once(state->once, [&] { state->seen.set_value(); });
        });
  }
  ~SeenDiagnostic() { lan_bridge::set_diagnostic_observer({}); }
  // Gives up after a minute with false, so a line that does not come fails the test and does not
  // hang it.
  bool seen() { return seen_.wait_for(std::chrono::seconds(60)) == std::future_status::ready; }

 private:
  struct State {
    std::promise<void> seen;
    std::once_flag once;
  };
  // Has to be declared before seen_, whose initializer takes the future from it.
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::future<void> seen_ = state_->seen.get_future();
};

// When the game's connection ends the host does not connect again on its own: a new connection
// would carry on the peer's old stream in the middle. What the peer still sends is dropped, and
// a new start serves the peer's next game connection.
TEST_F(HostSession, RelaysBothWaysAndWhenTheGameEndsWaitsForANewStartDroppingTheOldStream) {
  fakes::LoopbackListener game;
  const std::string target = "127.0.0.1:" + std::to_string(game.port());
  // Placed before the start so that the line cannot be printed unseen.
  SeenDiagnostic exited("host task exited");
  // The blanks around the id are trimmed; from here on the session answers to "room-1", and its
  // events carry that name.
  ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", " room-1\t"}, {"lanPort", game.port()}}),
            Result(nullptr));

  fakes::TcpSocket first = game.accept();
  ASSERT_TRUE(first.valid());
  const std::string greeting = numbered_bytes(40'000);
  ASSERT_TRUE(first.send_all(greeting));
  ASSERT_TRUE(wait_for_data("room-1", greeting.size()));
  EXPECT_EQ(data_of("room-1"), greeting) << "the greeting arrives whole and in read order";
  for (const auto& chunk : data_chunks("room-1")) EXPECT_LE(chunk.size(), 16'384u);

  ASSERT_EQ(write("room-1", "from the peer"), Result(nullptr));
  EXPECT_EQ(first.read_exactly(13), "from the peer");

  first.close();  // the game ends the connection
  // Waits for the end of the task and not just for "closed", so that a further attempt to connect
  // would already be in the list compared next.
  ASSERT_TRUE(exited.seen());
  EXPECT_EQ(statuses("room-1"), (std::vector<std::string>{"connecting|" + target + " attempt=1",
                                                          "connected|attempt=1", "closed|tcp eof"}))
      << "the host connected again on its own";
  // The task is over, but the session stays in the table until it is stopped or replaced, so late
  // writes get no error.
  EXPECT_EQ(write("room-1", "mid-stream"), Result(nullptr)) << "the old stream's bytes are dropped";
  EXPECT_EQ(call("lan_bridge_end_stream", {{"sessionId", "room-1"}}), Result(nullptr));

  // Starting again needs no stop before it: the new session takes the place of the old one under
  // the same id.
  ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", "room-1"}, {"lanPort", game.port()}}),
            Result(nullptr));
  fakes::TcpSocket second = game.accept();
  ASSERT_TRUE(second.valid());
  ASSERT_EQ(write("room-1", "again"), Result(nullptr));
  EXPECT_EQ(second.read_exactly(5), "again") << "the old stream's bytes reached the new game";

  // The peer's game leaves: the world gets what came before, then sees the connection end.
  ASSERT_EQ(write("room-1", "bye"), Result(nullptr));
  ASSERT_EQ(call("lan_bridge_end_stream", {{"sessionId", "room-1"}}), Result(nullptr));
  EXPECT_EQ(second.read_exactly(3), "bye");
  EXPECT_TRUE(second.reads_end()) << "the world kept the connection of a guest that left";
  ASSERT_TRUE(wait_for_status("room-1", "ended"));
  EXPECT_EQ(statuses("room-1").back(), "ended|by the peer");

  ASSERT_EQ(call("lan_bridge_stop", {{"sessionId", "room-1"}}), Result(nullptr));
  // Unlike the write after the game ended, this one fails, because the stop took the session out
  // of the table.
  EXPECT_EQ(write("room-1", "late"), Result(std::unexpected("lan bridge is not running (room-1)")));
}

TEST_F(HostSession, AStopEndsTheConnectionWithAStoppedStatus) {
  fakes::LoopbackListener game;
  ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", "s"}, {"lanPort", game.port()}}),
            Result(nullptr));
  fakes::TcpSocket world = game.accept();
  // Makes sure the stop meets a live connection and not an attempt to connect.
  ASSERT_TRUE(wait_for_status("s", "connected"));
  ASSERT_EQ(call("lan_bridge_stop", {{"sessionId", "s"}}), Result(nullptr));
  EXPECT_TRUE(world.reads_end()) << "a stopped session closes its connection";
  ASSERT_TRUE(wait_for_status("s", "stopped"));
  EXPECT_EQ(write("s", "late"), Result(std::unexpected("lan bridge is not running (s)")));
}

TEST_F(HostSession, ReadsTheGameOnlyWhileLessThanThePagesWindowIsUnacknowledged) {
  fakes::LoopbackListener game;
  ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", "burst"}, {"lanPort", game.port()}}),
            Result(nullptr));
  fakes::TcpSocket world = game.accept();
  ASSERT_TRUE(world.valid());
  const std::string burst = numbered_bytes(8 * 1024 * 1024);
  // Needs its own thread: once the bridge stops reading, the socket's buffers fill and the send
  // blocks until acknowledgements arrive further down.
  std::jthread sender([&] { world.send_all(burst); });

  // The page acknowledges nothing yet: the bridge stops reading once a window's worth is out.
  const auto hang_bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // No event tells that reading has paused, so the counter is polled, with a bound against a pause
  // that never comes.
  while (lan_bridge::reads_waiting_for_page() == 0 && std::chrono::steady_clock::now() < hang_bound)
    std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(lan_bridge::reads_waiting_for_page(), 1u);
  const std::size_t unacknowledged = data_of("burst").size();
  // A read may start while one byte less than the window is out and then add up to READ_SIZE, so
  // the total can pass the window but stays below the sum of both.
  EXPECT_GE(unacknowledged, lan_bridge::PAGE_WINDOW_BYTES);
  EXPECT_LT(unacknowledged, lan_bridge::PAGE_WINDOW_BYTES + lan_bridge::READ_SIZE);

  // As the page passes data on, the game's bytes come on, all of them, in order.
  for (std::size_t acknowledged = 0; acknowledged < burst.size();) {
    // Each round acknowledges just the bytes that are new since the last one. If there are none,
    // it waits for at least one more, which only comes if the earlier acknowledgements started the
    // reading again.
    const std::size_t arrived = data_of("burst").size();
    if (arrived == acknowledged) {
      ASSERT_TRUE(wait_for_data("burst", arrived + 1)) << arrived;
      continue;
    }
    ASSERT_EQ(call("lan_bridge_ack", {{"sessionId", "burst"}, {"bytes", arrived - acknowledged}}),
              Result(nullptr));
    acknowledged = arrived;
  }
  sender.join();
  EXPECT_EQ(data_of("burst"), burst);
  EXPECT_EQ(call("lan_bridge_ack", {{"sessionId", "gone"}, {"bytes", 1}}), Result(nullptr))
      << "an acknowledgement that comes after its session went is no fault";
}

TEST_F(HostSession, RetriesWithGrowingDelaysWhileNothingListens) {
  // Shared with the task, which may sleep once more after the test body has ended.
  struct Delays {
    std::mutex mutex;
    std::vector<milliseconds> wanted;
  };
  const auto delays = std::make_shared<Delays>();
  // Records the delay the host asked for and hands back one millisecond, so the growing delays are
  // checked without being waited for.
  lan_bridge::set_pacing({.retry_sleep = [delays](milliseconds wanted) {
    std::lock_guard guard(delays->mutex);
    delays->wanted.push_back(wanted);
    return milliseconds(1);
  }});
  const std::uint16_t port = fakes::unused_loopback_port();
  const std::string target = "127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", "probe"}, {"lanPort", port}}),
            Result(nullptr));
  // A fifth attempt can only start after four failures and four sleeps, so the statuses and delays
  // compared below are complete by then.
  ASSERT_TRUE(wait_for_status("probe", "connecting", 5)) << "after the fourth sleep";
  ASSERT_EQ(call("lan_bridge_stop", {{"sessionId", "probe"}}), Result(nullptr));

  const auto seen = statuses("probe");
  ASSERT_GE(seen.size(), 8u);
  // Each failed attempt leaves two statuses, so attempt 1 is at indexes 0 and 1 and attempt 4 at 6
  // and 7. The error text comes from the system and is only checked for not being empty.
  for (std::uint32_t attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string try_text = target + " attempt=" + std::to_string(attempt);
    EXPECT_EQ(seen[2 * attempt - 2], "connecting|" + try_text);
    EXPECT_TRUE(seen[2 * attempt - 1].starts_with("retrying|" + try_text + " err="));
    EXPECT_GT(seen[2 * attempt - 1].size(), ("retrying|" + try_text + " err=").size());
  }
  std::lock_guard guard(delays->mutex);
  ASSERT_GE(delays->wanted.size(), 4u);
  EXPECT_EQ(std::vector<milliseconds>(delays->wanted.begin(), delays->wanted.begin() + 4),
            (std::vector<milliseconds>{milliseconds(250), milliseconds(250), milliseconds(300),
                                       milliseconds(400)}));
}

// The delay is the attempt number times 100 ms, held between 250 and 4000: attempt 2 would give
// 200 and is raised to 250, attempt 41 would give 4100 and is cut to 4000. The largest 32-bit
// number is there because its product must not wrap round to a short delay.
TEST_F(HostSession, RetryDelayGrowsBy100msUpTo4s) {
  const std::vector<std::pair<std::uint32_t, int>> cases{
      {1, 250},   {2, 250},   {3, 300},   {10, 1000},
      {39, 3900}, {40, 4000}, {41, 4000}, {4'294'967'295u, 4000}};
  for (const auto& [attempt, delay] : cases) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(lan_bridge::retry_delay(attempt), milliseconds(delay));
  }
}

// The port is checked before the running session is replaced, so the guest under the same id keeps
// its listener and its port.
TEST_F(HostSession, PortZeroIsRefusedAndLeavesTheTableAsItWas) {
  const Result port = call("lan_bridge_start_guest", {{"sessionId", "keep"}});
  ASSERT_TRUE(port.has_value() && port->is_number());
  EXPECT_EQ(call("lan_bridge_start_host", {{"sessionId", "keep"}, {"lanPort", 0}}),
            Result(std::unexpected("invalid lan port")));
  EXPECT_EQ(call("lan_bridge_guest_port", {{"sessionId", "keep"}}), port);
}

TEST_F(HostSession, AWriteWaitingOnAFullQueueIsReleasedWhenTheSessionStops) {
  lan_bridge::set_pacing({.retry_sleep = [](milliseconds) { return milliseconds(1); }});
  // Full by its count of chunks, and by its bytes (1024 reads' worth).
  const struct {
    const char* name;
    int chunks;
    std::size_t size;
  } cases[] = {{"1024 chunks", 1024, 1}, {"16 MiB", 16, 1024 * 1024}};
  for (const auto& full : cases) {
    SCOPED_TRACE(full.name);
    // Nothing listens there, so the host never connects and nothing takes chunks out of the queue
    // while it is filled.
    const std::uint16_t port = fakes::unused_loopback_port();
    ASSERT_EQ(call("lan_bridge_start_host", {{"sessionId", "full"}, {"lanPort", port}}),
              Result(nullptr));
    for (int i = 0; i < full.chunks; ++i)
      ASSERT_EQ(write("full", std::string(full.size, 'x')), Result(nullptr)) << i;

    // This write finds the queue full and blocks its worker, so it must not be waited for here.
    auto waiting = call_later("lan_bridge_write",
                              {{"sessionId", "full"}, {"dataB64", infra::base64::encode("y")}});
    // Stop only once the write waits (or, in a faulty bridge, has answered).
    while (lan_bridge::waiting_writes() == 0 &&
           waiting.wait_for(milliseconds(0)) != std::future_status::ready)
      std::this_thread::yield();
    // Had the stop come before the write was waiting, the write would find no session and fail
    // with another error than the one expected below.
    ASSERT_EQ(call("lan_bridge_stop", {{"sessionId", "full"}}), Result(nullptr));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), Result(std::unexpected("lan bridge is not accepting data")))
        << "the one more chunk found no room and was not queued";
  }
}

}  // namespace
}  // namespace lan_bridge_tests
