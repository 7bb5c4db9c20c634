// Two real peer connections of the WebRTC module on loopback: channels, bulk data both ways,
// a closed peer, ICE failure, and outside input that must be refused.
#include "platform/peer_connection.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

namespace {

namespace peer = platform::peer;
using namespace std::chrono_literals;

// Every wait gives up after this, so a fault shows as a failure instead of a hang.
constexpr auto LIMIT = 60s;

// The byte at `offset` of a stream: a pattern that a reordered, lost or repeated chunk breaks.
char pattern(std::uint64_t offset, std::uint64_t seed) {
  // The sum wraps modulo 2^64 and its top byte is taken. At offset 0, seed 1 gives 0x9E and seed 2
  // gives 0x3C, so the two directions of a test differ from their first byte. Dividing by 7 makes
  // the product change every seven bytes.
  const std::uint64_t x = (offset / 7 + seed) * 0x9E3779B97F4A7C15ull + offset;
  return static_cast<char>(x >> 56);
}

// Records one connection's events and lets the test wait for any state of them.
class Recorder final : public peer::Events {
 public:
  // An empty candidate marks the end of gathering and is kept as a flag, so the queue holds real
  // candidates only.
  void candidate(const std::optional<peer::Candidate>& c) override {
    update([&] {
      if (c)
        candidates.push_back(*c);
      else
        gathering_done = true;
    });
  }
  // Only the newest states are kept, so a test should wait for a state that lasts, such as
  // "connected" or "failed", and not for one that may pass between two checks.
  void states(const peer::States& s) override {
    update([&] { last = s; });
  }
  void data_channel(peer::ChannelId id, const std::string& label, bool ordered) override {
    update([&] { remote_channels.push_back({id, label, ordered}); });
  }
  void channel_open(peer::ChannelId id) override {
    update([&] { opened.push_back(id); });
  }
  // Text and binary are recorded apart: a text message does not move the binary offset. The
  // channel id is ignored, so one recorder can check a single ordered binary stream.
  void channel_message(peer::ChannelId, std::string data, bool binary) override {
    update([&] {
      if (!binary) {
        texts.push_back(std::move(data));
        return;
      }
      // The position in the stream is the bytes received before plus the index in this message:
      // after 16384 bytes, a wrong byte at index 5 is recorded as 16389. Checking stops at the
      // first wrong byte, so that offset is not overwritten.
      for (std::size_t i = 0; i < data.size() && !corrupt; ++i)
        if (data[i] != pattern(received + i, seed)) corrupt = received + i;
      // Counted even after a wrong byte, so that a corrupt stream still reaches its total and
      // fails on its content rather than on the time limit.
      received += data.size();
    });
  }
  void channel_closed(peer::ChannelId id) override {
    update([&] { closed.push_back(id); });
  }
  // A count and not a flag: a sender remembers the old value and waits for a larger one, so events
  // of earlier rounds cannot be taken for a new one.
  void buffered_amount_low(peer::ChannelId, std::uint64_t) override {
    update([&] { ++lows; });
  }

  // Waits until `done` holds (checked under the lock); false after the limit.
  template <class F>
  bool wait(F done, std::chrono::seconds limit = LIMIT) {
    // The lock is held whenever `done` runs, so `done` may read the fields directly but must not
    // lock the mutex or call take_candidates(), which would deadlock.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return done(); });
  }
  std::deque<peer::Candidate> take_candidates() {
    std::lock_guard guard(mutex);
    // The queue is emptied under the same lock, so each candidate is handed out once and those
    // arriving later wait for the next call.
    return std::exchange(candidates, {});
  }

  struct RemoteChannel {
    peer::ChannelId id;
    std::string label;
    bool ordered;
  };
  // Guards the fields below, which the connection's events change while the test reads them.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<peer::Candidate> candidates;
  bool gathering_done = false;
  peer::States last;
  std::vector<RemoteChannel> remote_channels;
  std::vector<peer::ChannelId> opened, closed;
  std::vector<std::string> texts;
  // `seed` is that of the stream coming in, not of the one this side sends, and must be set before
  // the first binary message.
  std::uint64_t received = 0, seed = 0, lows = 0;
  std::optional<std::uint64_t> corrupt;

 private:
  template <class F>
  void update(F change) {
    {
      // The lock is released before the waiters are woken, so that they do not wake only to block
      // on it again.
      std::lock_guard guard(mutex);
      change();
    }
    changed.notify_all();
  }
};

// Host candidates on loopback only: nothing of the test leaves 127.0.0.1.
peer::Configuration loopback(std::vector<peer::IceServer> servers = {},
                             peer::IceTransportPolicy policy = peer::IceTransportPolicy::all) {
  peer::Configuration configuration;
  configuration.ice_servers = std::move(servers);
  configuration.ice_transport_policy = policy;
  configuration.host_addresses = {"127.0.0.1"};
  return configuration;
}

struct Side {
  std::shared_ptr<Recorder> events = std::make_shared<Recorder>();
  // Declared after `events`, so it is destroyed first and this side's recorder outlives its
  // connection.
  std::unique_ptr<peer::PeerConnection> connection;

  explicit Side(const peer::Configuration& configuration = loopback()) {
    auto made = peer::create_peer_connection(configuration, events);
    // A constructor cannot use ASSERT_, which returns from the function; the exception ends the
    // test as a failure with the reason in it.
    if (!made) throw std::runtime_error(made.error());
    connection = std::move(*made);
  }
};

// Turns a call that answers through a callback into one that blocks. `start` gets the callback,
// which may run before `start` returns or later on another thread, as the future keeps the result
// either way. It may answer once only, because a second set_value throws.
template <class T>
std::expected<T, std::string> await(auto start) {
  std::promise<std::expected<T, std::string>> promise;
  auto future = promise.get_future();
  start([&promise](std::expected<T, std::string> result) { promise.set_value(std::move(result)); });
  if (future.wait_for(LIMIT) != std::future_status::ready)
    return std::unexpected(std::string("no answer"));
  return future.get();
}

std::expected<peer::Description, std::string> offer_of(peer::PeerConnection& pc) {
  return await<peer::Description>([&](auto done) { pc.create_offer(done); });
}
std::expected<peer::Description, std::string> answer_of(peer::PeerConnection& pc) {
  return await<peer::Description>([&](auto done) { pc.create_answer(done); });
}
// Setting a description answers with the connection's states, which lets negotiate() check the
// signalling state that belongs to this very step.
std::expected<peer::States, std::string> set_local(peer::PeerConnection& pc, peer::Description d) {
  return await<peer::States>([&](auto done) { pc.set_local_description(d, done); });
}
std::expected<peer::States, std::string> set_remote(peer::PeerConnection& pc, peer::Description d) {
  return await<peer::States>([&](auto done) { pc.set_remote_description(d, done); });
}

// The signalling between two sides: the offer, the answer, and the candidates of each side
// handed to the other as they come, until `done` holds.
void negotiate(Side& offerer, Side& answerer) {
  // The order is fixed by the offer and answer exchange: the answerer can make an answer only once
  // it holds the remote offer. The function returns void because ASSERT_ needs that.
  auto offer = offer_of(*offerer.connection);
  ASSERT_TRUE(offer) << offer.error();
  auto local = set_local(*offerer.connection, *offer);
  ASSERT_TRUE(local) << local.error();
  auto remote = set_remote(*answerer.connection, *offer);
  ASSERT_TRUE(remote) << remote.error();
  EXPECT_EQ(remote->signaling, "have-remote-offer");
  auto answer = answer_of(*answerer.connection);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(set_local(*answerer.connection, *answer));
  auto applied = set_remote(*offerer.connection, *answer);
  ASSERT_TRUE(applied) << applied.error();
  // "stable" means that the round is complete and no offer is left open.
  EXPECT_EQ(applied->signaling, "stable");
}

// Call it after `to` has its remote description: a candidate that comes earlier is refused. The
// candidates leave the queue of `from`, so repeated calls hand over only new ones.
void trickle(Side& from, Side& to) {
  for (const auto& candidate : from.events->take_candidates()) {
    auto added = to.connection->add_ice_candidate(candidate);
    ASSERT_TRUE(added) << added.error();
  }
}

// Hands candidates across until both sides have an open channel.
void connect_until_open(Side& a, Side& b) {
  // One deadline for the whole loop, since each wait inside it is short and would not stop the
  // loop by itself.
  const auto until = std::chrono::steady_clock::now() + LIMIT;
  // Takes the lock itself, so it must not be used inside Recorder::wait.
  auto open = [](Side& s) {
    std::lock_guard guard(s.events->mutex);
    return !s.events->opened.empty();
  };
  while (!(open(a) && open(b))) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the channels never opened";
    trickle(a, b);
    trickle(b, a);
    // Watches `a` alone, so it is limited to one second: candidates that only `b` has found are
    // then picked up in the next round. The result is not needed, because the loop checks both
    // sides again.
    a.events->wait([&] { return !a.events->candidates.empty() || !a.events->opened.empty(); }, 1s);
  }
}

// Sends `total` bytes of the pattern in chunks, keeping under the buffered bound as the tunnel
// does: at the bound it waits for the low-water event.
void send_stream(Side& side, peer::ChannelId channel, std::uint64_t total, std::uint64_t seed) {
  // `total` should be a multiple of this, as whole chunks are sent: 64 MiB makes 4096 of them.
  constexpr std::size_t CHUNK = 16 * 1024;
  // Set before the first send, because the wait below depends on the event that comes when the
  // queue drains to this level.
  ASSERT_TRUE(side.connection->set_buffered_amount_low_threshold(channel, 256 * 1024));
  std::string chunk(CHUNK, '\0');
  for (std::uint64_t sent = 0; sent < total; sent += CHUNK) {
    for (std::size_t i = 0; i < CHUNK; ++i) chunk[i] = pattern(sent + i, seed);
    std::uint64_t lows = 0;
    {
      // The count is read before the buffered amount. In the other order, an event falling between
      // the two reads would already be counted, and the wait for a larger count could run to its
      // limit.
      std::lock_guard guard(side.events->mutex);
      lows = side.events->lows;
    }
    auto buffered = side.connection->buffered_amount(channel);
    ASSERT_TRUE(buffered);
    // Leaves room for one chunk: below this mark, adding CHUNK bytes stays under the bound and
    // send() has no reason to refuse.
    if (*buffered >= peer::MAX_BUFFERED_AMOUNT - CHUNK) {
      ASSERT_TRUE(side.events->wait([&] { return side.events->lows > lows; }))
          << "no low-water event";
    }
    auto queued = side.connection->send(channel, chunk, true);
    ASSERT_TRUE(queued) << queued.error();
    EXPECT_LE(*queued, peer::MAX_BUFFERED_AMOUNT);
  }
}

TEST(PeerConnection, TwoPeersCarry64MiBEachWayInOrder) {
  Side a, b;
  // Created before the offer, so that the offer has a data section to negotiate.
  auto channel = a.connection->create_data_channel("qrnl");
  ASSERT_TRUE(channel) << channel.error();
  negotiate(a, b);
  connect_until_open(a, b);
  peer::ChannelId remote = 0;
  {
    std::lock_guard guard(b.events->mutex);
    ASSERT_EQ(b.events->remote_channels.size(), 1u);
    EXPECT_EQ(b.events->remote_channels[0].label, "qrnl");
    EXPECT_TRUE(b.events->remote_channels[0].ordered);
    // The id by which `b` knows the channel; it sends with this one, while `a` uses the id from
    // create_data_channel.
    remote = b.events->remote_channels[0].id;
  }
  // Open channels do not prove that this states event has been recorded yet, so it is waited for.
  ASSERT_TRUE(a.events->wait([&] { return a.events->last.connection == "connected"; }));
  // Data channels alone: the states come from their transport, not from media transceivers.
  for (const std::string& ice :
       {a.events->last.ice_connection, b.connection->states().ice_connection})
    EXPECT_TRUE(ice == "connected" || ice == "completed") << ice;
  auto pair = a.connection->selected_pair();
  ASSERT_TRUE(pair) << pair.error();
  // The configuration offers only loopback host addresses and no servers, so no other type can be
  // chosen.
  EXPECT_EQ(pair->local_candidate_type, "host");

  // Sent as text, so it lands in `texts` and the binary pattern still starts at offset 0.
  ASSERT_TRUE(a.connection->send(*channel, "ping:a", false));
  ASSERT_TRUE(b.events->wait([&] { return !b.events->texts.empty(); }));
  EXPECT_EQ(b.events->texts.front(), "ping:a");

  constexpr std::uint64_t TOTAL = 64ull << 20;
  // Both seeds are set before either sender starts, since the first binary message is already
  // checked against them.
  a.events->seed = 2;  // what a receives was sent by b
  b.events->seed = 1;
  // One direction gets its own thread so that both streams run at once and load the connection
  // both ways.
  std::thread a_sends([&] { send_stream(a, *channel, TOTAL, 1); });
  send_stream(b, remote, TOTAL, 2);
  a_sends.join();
  for (Side* side : {&a, &b}) {
    // Waits for at least the total, and the next check asks for exactly the total, so surplus
    // bytes show as a wrong count and not as a timeout.
    ASSERT_TRUE(side->events->wait([&] { return side->events->received >= TOTAL; }))
        << "received " << side->events->received;
    EXPECT_EQ(side->events->received, TOTAL);
    EXPECT_FALSE(side->events->corrupt) << "first wrong byte at " << *side->events->corrupt;
  }
}

TEST(PeerConnection, AClosedPeerIsReportedAndSendsFailAfterwards) {
  Side a, b;
  auto channel = a.connection->create_data_channel("qrnl");
  ASSERT_TRUE(channel);
  negotiate(a, b);
  connect_until_open(a, b);
  // Kept before the close, because the id is used afterwards to show that the closed side refuses
  // it.
  const peer::ChannelId remote = b.events->remote_channels.at(0).id;

  b.connection->close();
  ASSERT_TRUE(a.events->wait([&] { return !a.events->closed.empty(); }))
      << "the other side never heard of the close";
  // The close is reported under the id that `a` got when it created the channel.
  EXPECT_EQ(a.events->closed.front(), *channel);
  auto late = a.connection->send(*channel, "x", true);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "the data channel is not open");
  // A closed connection reports nothing more, and its channels are gone for the caller.
  EXPECT_TRUE(b.events->closed.empty());
  // Closing is seen at once by the side that did it, without an event.
  EXPECT_FALSE(b.connection->send(remote, "x", true));
}

// A UDP port on loopback that nothing answers on.
std::uint16_t silent_udp_port() {
  // The port in `address` stays 0, so bind lets the kernel choose a free one and getsockname reads
  // it back. Once the socket is closed nothing listens there.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  // The socket address holds the port in network byte order, while the TURN address needs the
  // plain number.
  return ntohs(address.sin_port);
}

TEST(PeerConnection, RelayOnlyThroughAnUnreachableTurnServerFailsIce) {
  const std::string turn = "turn:127.0.0.1:" + std::to_string(silent_udp_port());
  // With the relay policy the loopback host address may not be used, so the silent TURN server is
  // the only way left and its failure is the failure of ICE.
  Side a(loopback({{{turn + "?transport=udp"}, "u", "p"}}, peer::IceTransportPolicy::relay));
  Side b;
  ASSERT_TRUE(a.connection->create_data_channel("qrnl"));
  negotiate(a, b);
  // Candidates go one way only: `a` has none to give, as the last check confirms.
  trickle(b, a);
  ASSERT_TRUE(a.events->wait([&] { return a.events->last.ice_connection == "failed"; }))
      << "ICE state " << a.events->last.ice_connection;
  EXPECT_EQ(a.events->last.connection, "failed");
  EXPECT_TRUE(a.events->candidates.empty());
}

// Each row breaks one rule for server addresses or credentials, and the refusal must come from the
// creation itself, before any negotiation.
TEST(PeerConnection, BadIceServersAreRefusedAtCreation) {
  struct Case {
    const char* name;
    peer::IceServer server;
    const char* error;
  } cases[] = {
      {"unknown scheme", {{"http://x"}, "", ""}, "only stun:, turn: and turns: are known"},
      {"userinfo smuggled", {{"turn:a@b:3478"}, "u", "p"}, "bad TURN address"},
      {"other query", {{"turn:h:3478?x=y"}, "u", "p"}, "transport=udp or tcp"},
      {"no credentials", {{"turn:h:3478"}, "", ""}, "needs a username and a credential"},
      {"stun path", {{"stun:h:1/x"}, "", ""}, "bad STUN address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = peer::create_peer_connection(loopback({c.server}), std::make_shared<Recorder>());
    ASSERT_FALSE(made);
    // A part of the message is compared, so the text around it may carry details such as the
    // address.
    EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
  }
}

TEST(PeerConnection, MalformedDescriptionsAndCandidatesGiveClearErrors) {
  Side a, b;
  ASSERT_TRUE(a.connection->create_data_channel("qrnl"));
  auto offer = offer_of(*a.connection);
  ASSERT_TRUE(offer);

  // The candidate is well formed, so the missing remote description is the one reason to refuse
  // it.
  EXPECT_EQ(
      b.connection->add_ice_candidate({"candidate:1 1 udp 1 127.0.0.1 9 typ host", {}, 0}).error(),
      "a candidate cannot be added before the remote description");

  // A session header without media: the later rows add one thing to it, so that each fails for its
  // own reason.
  const std::string v0 = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n";
  // The row with the NUL gives its length, since a string built from the bare literal would end
  // after five bytes. The oversized row passes the bound by the 41 bytes of the header.
  struct Sdp {
    const char* name;
    peer::Description description;
    const char* error;
  } descriptions[] = {
      {"empty", {"offer", ""}, "the SDP is empty"},
      {"rollback", {"rollback", offer->sdp}, "the type must be offer or answer"},
      {"garbage", {"offer", "\x01\x02garbage"}, "does not start with v=0"},
      {"NUL inside", {"offer", std::string("v=0\r\n\0x", 8)}, "holds a NUL byte"},
      {"oversized", {"offer", v0 + std::string(peer::MAX_SDP_BYTES, 'a')}, "longer than"},
      {"no media", {"offer", v0}, "no media section"},
      {"audio", {"offer", v0 + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"}, "only data channels"},
      {"no fingerprint",
       {"offer", v0 + "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\n"},
       "set remote description: "},
  };
  for (const auto& d : descriptions) {
    SCOPED_TRACE(d.name);
    // All rows go to the same connection, so a refusal that changed its state would disturb the
    // rows after it.
    auto applied = set_remote(*b.connection, d.description);
    ASSERT_FALSE(applied);
    EXPECT_NE(applied.error().find(d.error), std::string::npos) << applied.error();
  }

  // The refusals left the connection as it was: the real offer still goes through.
  ASSERT_TRUE(set_local(*a.connection, *offer));
  // Needed before the candidates below, which would otherwise be refused for the missing
  // description and not for their own faults.
  ASSERT_TRUE(set_remote(*b.connection, *offer));
  // The rows with a malformed line name index 0, so the line is what is wrong. The last three have
  // a good line and fail on the section they name: index 5, an unknown mid, or neither.
  struct Bad {
    const char* name;
    peer::Candidate candidate;
    const char* error;
  } candidates[] = {
      {"not a candidate", {"garbage", {}, 0}, "does not start with candidate:"},
      {"line break", {"candidate:1 1 udp 1 127.0.0.1 9 typ host\r\na=x", {}, 0}, "control bytes"},
      {"too few fields", {"candidate:1 1 udp 1 127.0.0.1 9", {}, 0}, "form of a candidate"},
      {"bad port", {"candidate:1 1 udp 1 127.0.0.1 99999 typ host", {}, 0}, "form of a candidate"},
      {"bad type", {"candidate:1 1 udp 1 127.0.0.1 9 typ other", {}, 0}, "form of a candidate"},
      {"odd extension", {"candidate:1 1 udp 1 127.0.0.1 9 typ host raddr", {}, 0}, "form of"},
      {"too long", {"candidate:" + std::string(peer::MAX_CANDIDATE_BYTES, '1'), {}, 0}, "longer"},
      {"no such index", {"candidate:1 1 udp 1 127.0.0.1 9 typ host", {}, 5}, "has its index"},
      {"no such mid", {"candidate:1 1 udp 1 127.0.0.1 9 typ host", "nope", {}}, "has its mid"},
      {"neither", {"candidate:1 1 udp 1 127.0.0.1 9 typ host", {}, {}}, "neither a mid"},
  };
  for (const auto& c : candidates) {
    SCOPED_TRACE(c.name);
    auto added = b.connection->add_ice_candidate(c.candidate);
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().find(c.error), std::string::npos) << added.error();
  }

  // Completes the exchange after all the refusals and opens the channel, which shows that the
  // refused candidates did no harm to the connection either.
  auto answer = answer_of(*b.connection);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(set_local(*b.connection, *answer));
  ASSERT_TRUE(set_remote(*a.connection, *answer));
  connect_until_open(a, b);
}

TEST(PeerConnection, ASendPastTheBufferedBoundFailsInsteadOfQueueing) {
  Side a, b;
  auto channel = a.connection->create_data_channel("qrnl");
  ASSERT_TRUE(channel);
  // A send before the channel opens is an error and is not kept for later.
  auto early = a.connection->send(*channel, "x", true);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "the data channel is not open");
  negotiate(a, b);
  connect_until_open(a, b);

  // Far faster than loopback drains: the bound is met long before 64 MiB are handed over.
  const std::string chunk(16 * 1024, 'x');
  std::optional<std::string> refused;
  // 4096 chunks of 16 KiB make 64 MiB, which ends the loop if no send is refused.
  for (int i = 0; i < 4096 && !refused; ++i) {
    // Unlike send_stream, this does not wait for the low-water event, so the queue can fill. An
    // accepted send may report up to one chunk above the bound.
    auto queued = a.connection->send(*channel, chunk, true);
    if (!queued)
      refused = queued.error();
    else
      ASSERT_LE(*queued, peer::MAX_BUFFERED_AMOUNT + chunk.size());
  }
  // Checked first, because the next line reads the message.
  ASSERT_TRUE(refused) << "the queue never filled";
  EXPECT_NE(refused->find("send queue is full"), std::string::npos) << *refused;
}

}  // namespace
