/*
 * Plays the game that connects to a guest session's local listener, while commands play the page
 * on the other side. Bytes written before the first connection are held and sent ahead of later
 * ones; bytes from the game wait until a gate is opened by command or its wait runs out. The end
 * of a connection closes the gate again and sends the session back to listening. Most tests follow
 * one session through these states and wait for a status before each next step, because the loop
 * moves on its own.
 */
#include <future>
#include <mutex>

#include "fakes/loopback_tcp.hpp"
#include "services/game/runtime/lan_bridge/bridge_fixture.hpp"
#include "services/game/runtime/lan_bridge/session_table.hpp"

namespace lan_bridge_tests {
namespace {

using std::chrono::milliseconds;

class GuestSession : public BridgeTest {
 protected:
  // ASSERT macros need a void function, so a failed start is recorded here and answered with 0, a
  // port that no listener can have.
  std::uint16_t start_guest(const std::string& session) {
    const Result port = call("lan_bridge_start_guest", {{"sessionId", session}});
    if (!port || !port->is_number_unsigned()) {
      ADD_FAILURE() << "no port for " << session << ": " << (port ? port->dump() : port.error());
      return 0;
    }
    return port->get<std::uint16_t>();
  }

  Result allow(const std::string& session) {
    return call("lan_bridge_guest_allow_forward", {{"sessionId", session}});
  }
};

TEST_F(GuestSession, HoldsChunksUntilTheGameConnectsAndLetsThemThroughAtTheGate) {
  // An hour is longer than the test can last, so only the allow command can open the gate.
  lan_bridge::set_pacing({.forward_gate_wait = std::chrono::hours(1)});
  const std::uint16_t port = start_guest("g");
  ASSERT_NE(port, 0);
  EXPECT_EQ(call("lan_bridge_guest_port", {{"sessionId", "g"}}), Result(port));
  EXPECT_TRUE(fakes::listens_only_on_loopback(port)) << "the listener is not on all interfaces";
  ASSERT_TRUE(wait_for_status("g", "listening"));
  EXPECT_EQ(statuses("g").front(), "listening|127.0.0.1:" + std::to_string(port));

  // No game is connected yet, and the writes still succeed: the guest keeps the chunks for the
  // first connection.
  ASSERT_EQ(write("g", "one,"), Result(nullptr));
  ASSERT_EQ(write("g", "two,"), Result(nullptr));
  fakes::TcpSocket game = fakes::connect_loopback(port);
  ASSERT_TRUE(game.valid());
  // More than six full reads of 16384 bytes (98304), so the data has to arrive in several chunks
  // and their order is put to the test.
  const std::string hello = numbered_bytes(100'000);
  ASSERT_TRUE(game.send_all(hello));
  ASSERT_TRUE(wait_for_status("g", "connected"));
  const std::string peer = "connected|127.0.0.1:" + std::to_string(game.local_port());
  EXPECT_EQ(statuses("g").back(), peer);
  ASSERT_EQ(write("g", "three"), Result(nullptr)) << "after the accept a write is queued";
  EXPECT_TRUE(data_chunks("g").empty()) << "nothing is read from the game before the gate opens";

  ASSERT_EQ(allow("g"), Result(nullptr));
  // The 13 bytes are 4 + 4 held ones and the 5 written after the accept, so the bytes towards the
  // game keep their order across the change from holding to queueing.
  EXPECT_EQ(game.read_exactly(13), "one,two,three") << "held chunks first, in their order";
  ASSERT_TRUE(wait_for_data("g", hello.size()));
  EXPECT_EQ(data_of("g"), hello);
  for (const auto& chunk : data_chunks("g")) EXPECT_LE(chunk.size(), 16'384u);

  game.close();
  // The first "listening" came at the start, so the second one tells that the guest is ready for
  // another game.
  ASSERT_TRUE(wait_for_status("g", "listening", 2));
  EXPECT_EQ(statuses("g"), (std::vector<std::string>{
                               "listening|127.0.0.1:" + std::to_string(port), peer,
                               "closed|tcp eof", "listening|127.0.0.1:" + std::to_string(port)}));
  ASSERT_EQ(write("g", "late"), Result(nullptr)) << "the ended connection's chunks are dropped";

  ASSERT_EQ(call("lan_bridge_stop", {{"sessionId", "g"}}), Result(nullptr));
  ASSERT_TRUE(wait_for_status("g", "stopped"));
  EXPECT_EQ(call("lan_bridge_guest_port", {{"sessionId", "g"}}), Result(nullptr));
}

// The peer's game connection ends: the guest's game sees its server go after the bytes sent
// before the end, and what belongs to an ended connection (the peer's late bytes, or bytes
// that come after the game itself left) never reaches the next one.
TEST_F(GuestSession, AStreamTheEitherSideEndsEndsHereAndNoneOfItReachesTheNextConnection) {
  lan_bridge::set_pacing({.forward_gate_wait = std::chrono::hours(1)});
  const std::uint16_t port = start_guest("end");
  EXPECT_EQ(call("lan_bridge_end_stream", {{"sessionId", "end"}}), Result(nullptr))
      << "a guest without a connection has nothing to end";
  // The game's `nth` connection, let through with `bytes` written for it: it reads them first.
  const auto let_in = [&](std::size_t nth, const std::string& bytes) {
    fakes::TcpSocket game = fakes::connect_loopback(port);
    EXPECT_TRUE(wait_for_status("end", "connected", nth));
    EXPECT_EQ(write("end", bytes), Result(nullptr));
    EXPECT_EQ(allow("end"), Result(nullptr));
    EXPECT_EQ(game.read_exactly(bytes.size()), bytes) << "an ended stream's bytes came first";
    return game;
  };
  fakes::TcpSocket first = let_in(1, "hello,");
  // Written just before the end, to show that the end waits its turn behind bytes already queued.
  ASSERT_EQ(write("end", "last words"), Result(nullptr));
  ASSERT_EQ(call("lan_bridge_end_stream", {{"sessionId", "end"}}), Result(nullptr));
  EXPECT_EQ(first.read_exactly(10), "last words");
  EXPECT_TRUE(first.reads_end()) << "the game's connection stayed open after the peer's ended";
  ASSERT_TRUE(wait_for_status("end", "listening", 2));
  // Accepted without an error but not held. Only chunks from before the first connection are kept
  // for a game to come.
  ASSERT_EQ(write("end", "stale,"), Result(nullptr));

  fakes::TcpSocket second = let_in(2, "fresh");
  second.close();  // the game leaves on its own this time
  ASSERT_TRUE(wait_for_status("end", "listening", 3));
  ASSERT_EQ(write("end", "stale,"), Result(nullptr));
  // Has to stay open until the statuses are read, or its own "closed" would be added to them.
  const fakes::TcpSocket third = let_in(3, "new");
  const std::string listening = "listening|127.0.0.1:" + std::to_string(port);
  const auto seen = statuses("end");
  // Two rounds of listening, connected and an end make six; the third listening and connected make
  // eight.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[2], "ended|by the peer");
  EXPECT_EQ(seen[3], listening);
  EXPECT_EQ(seen[5], "closed|tcp eof");
  EXPECT_EQ(call("lan_bridge_end_stream", {{"sessionId", "gone"}}),
            Result(std::unexpected("lan bridge is not running (gone)")));
}

// Holds the thread that prints a diagnostic line containing `text` until released (at the
// latest when it goes out of scope), and tells when one got there.
class HeldDiagnostic {
 public:
  explicit HeldDiagnostic(std::string text) {
    // The observer holds the shared state and not this object, so a thread that is still inside it
    // does not depend on the object's life.
    lan_bridge::set_diagnostic_observer(
        [state = state_, text = std::move(text)](std::string_view line) {
          if (line.find(text) == std::string_view::npos) return;
          // The line may be printed more than once, and a second set_value on the same promise
          // would throw.
          std::call_once(state->reached_once, [&] { state->reached.set_value(); });
          state->released.wait();
        });
  }
  // Lets the held thread go first, so a test that leaves early through a failed ASSERT does not
  // keep the bridge's loop blocked.
  ~HeldDiagnostic() {
    release();
    lan_bridge::set_diagnostic_observer({});
  }
  bool reached() const {
    return reached_.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  }
  // Called by the test and again by the destructor, so only the first call may set the promise.
  void release() {
    std::call_once(release_once_, [this] { release_.set_value(); });
  }

 private:
  struct State {
    std::promise<void> reached;
    std::once_flag reached_once;
    std::shared_future<void> released;
  };
  // The order of these members matters: the initializer of state_ takes the future of release_,
  // and reached_ takes its future from state_.
  std::promise<void> release_;
  std::once_flag release_once_;
  std::shared_ptr<State> state_ = [this] {
    auto state = std::make_shared<State>();
    state->released = release_.get_future().share();
    return state;
  }();
  std::future<void> reached_ = state_->reached.get_future();
};

TEST_F(GuestSession, AWriteArrivingWhileHeldChunksAreQueuedGoesAfterThem) {
  lan_bridge::set_pacing({.forward_gate_wait = std::chrono::hours(1)});
  const std::uint16_t port = start_guest("race");
  ASSERT_EQ(write("race", "held-1,"), Result(nullptr));
  ASSERT_EQ(write("race", "held-2,"), Result(nullptr));

  // Must be in place before the game connects, since the flush starts with the accept.
  HeldDiagnostic flushing("guest flushing 2 buffered chunks");
  fakes::TcpSocket game = fakes::connect_loopback(port);
  ASSERT_TRUE(flushing.reached()) << "the guest never began to queue its held chunks";
  // The page's next chunk comes now. Were the session table free at this point, the write would
  // find the new writer and go ahead of the held chunks: let it through first in that case.
  const bool table_free =
      std::unique_lock(lan_bridge::bridges().mutex, std::try_to_lock).owns_lock();
  // Sent without waiting for the answer. If the guest holds the table while it queues, this write
  // cannot be answered before the release below, and waiting here would block the test.
  std::future<Result> late = call_later(
      "lan_bridge_write", {{"sessionId", "race"}, {"dataB64", infra::base64::encode("late")}});
  if (table_free) {
    ASSERT_EQ(late.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
  flushing.release();
  ASSERT_EQ(late.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(late.get(), Result(nullptr));

  ASSERT_EQ(allow("race"), Result(nullptr));
  // 7 + 7 + 4 bytes: the late write comes last although it was sent while the flush stood still.
  EXPECT_EQ(game.read_exactly(18), "held-1,held-2,late");
}

TEST_F(GuestSession, AGateOpenedBeforeTheGameConnectsServesOnlyTheFirstConnection) {
  lan_bridge::set_pacing({.forward_gate_wait = std::chrono::hours(1)});
  const std::uint16_t port = start_guest("early");
  // There is no connection to let through yet, so the open gate is remembered for the first one.
  ASSERT_EQ(allow("early"), Result(nullptr));

  fakes::TcpSocket first = fakes::connect_loopback(port);
  ASSERT_TRUE(first.send_all("a"));
  ASSERT_TRUE(wait_for_data("early", 1)) << "the open gate lets the first connection through";
  first.close();
  // Waits until the first connection is fully over, so the second one meets the state left behind
  // by its end.
  ASSERT_TRUE(wait_for_status("early", "listening", 2));

  fakes::TcpSocket second = fakes::connect_loopback(port);
  ASSERT_TRUE(second.send_all("b"));
  ASSERT_TRUE(wait_for_status("early", "connected", 2));
  EXPECT_EQ(data_of("early"), "a") << "the gate closed again when the first connection ended";
  // A second allow is needed, and the "b" that waited in the meantime is then delivered and not
  // lost.
  ASSERT_EQ(allow("early"), Result(nullptr));
  ASSERT_TRUE(wait_for_data("early", 2));
  EXPECT_EQ(data_of("early"), "ab");
}

TEST_F(GuestSession, WithoutTheGateForwardingStartsWhenTheWaitRunsOut) {
  // No allow follows in this test, so the data can only come through because the wait ends.
  lan_bridge::set_pacing({.forward_gate_wait = milliseconds(1)});
  const std::uint16_t port = start_guest("late");
  fakes::TcpSocket game = fakes::connect_loopback(port);
  ASSERT_TRUE(game.send_all("hi"));
  ASSERT_TRUE(wait_for_data("late", 2));
  EXPECT_EQ(data_of("late"), "hi");
}

TEST_F(GuestSession, HeldChunksKeepTheNewest512AndAtMost4MiB) {
  // With no wait at the gate, the cases measure only what was held.
  lan_bridge::set_pacing({.forward_gate_wait = milliseconds(0)});
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    std::string expected;  // what the game receives after it connects
  };
  std::vector<Case> cases;
  {
    Case count{"count", {}, {}};
    // 514 chunks are two more than the limit, so the oldest two, "1000" and "1001", are dropped
    // and the game first reads "1002". Their 2056 bytes are far from the byte limit, so the count
    // alone decides.
    for (int i = 0; i < 514; ++i) {
      std::string label = std::to_string(1000 + i);  // four bytes each
      if (i >= 2) count.expected += label;
      count.chunks.push_back(std::move(label));
    }
    cases.push_back(std::move(count));
  }
  {
    Case bytes{"bytes", {}, {}};
    // Five chunks of 1 MiB pass the 4 MiB limit by one, so the oldest, all A, goes and the other
    // four fill the limit exactly.
    for (char letter : std::string("ABCDE")) bytes.chunks.emplace_back(1 << 20, letter);
    bytes.expected = bytes.chunks[1] + bytes.chunks[2] + bytes.chunks[3] + bytes.chunks[4];
    cases.push_back(std::move(bytes));
  }
  // A chunk that is over the limit by itself pushes out the older "x" but is kept: the newest
  // chunk is not dropped for its size.
  cases.push_back({"one larger chunk",
                   {"x", std::string((4 << 20) + 1, 'Z')},
                   std::string((4 << 20) + 1, 'Z')});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint16_t port = start_guest(c.name);
    for (const auto& chunk : c.chunks) ASSERT_EQ(write(c.name, chunk), Result(nullptr));
    fakes::TcpSocket game = fakes::connect_loopback(port);
    EXPECT_EQ(game.read_exactly(c.expected.size()), c.expected);
    ASSERT_EQ(write(c.name, "!"), Result(nullptr));
    EXPECT_EQ(game.read_exactly(1), "!") << "nothing else was held before it";
  }
}

TEST_F(GuestSession, StartingAgainUnderTheSameIdReplacesTheListener) {
  const std::uint16_t first = start_guest("twice");
  // The new session takes the id in the table at once, while the old task is only told to stop and
  // ends later on the loop.
  const std::uint16_t second = start_guest("twice");
  EXPECT_NE(first, second);
  EXPECT_EQ(call("lan_bridge_guest_port", {{"sessionId", "twice"}}), Result(second));
  ASSERT_TRUE(wait_for_status("twice", "stopped")) << "the first task ends by itself";
  // The first task closes its listener in the same turn of the loop that sent "stopped"; a
  // task started now runs after that turn.
  start_guest("barrier");
  ASSERT_TRUE(wait_for_status("barrier", "listening"));
  EXPECT_FALSE(fakes::connect_loopback(first).valid());

  fakes::TcpSocket game = fakes::connect_loopback(second);
  ASSERT_TRUE(game.valid());
  // The "stopped" seen above carries the same id but belongs to the first task; this connection
  // shows that the second one still serves.
  ASSERT_TRUE(wait_for_status("twice", "connected"));
}

}  // namespace
}  // namespace lan_bridge_tests
