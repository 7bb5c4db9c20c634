// Throughput of one data channel between two of our peer connections on loopback, with the
// tunnel's 16 KiB messages kept under the 2 MiB buffered bound: MiB/s one way and both ways,
// CPU seconds per MiB, and the memory each connection adds.
//   build/quarnel_bench_peer_channel [MiB]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/peer_connection.hpp"

namespace {

namespace peer = platform::peer;
using Clock = std::chrono::steady_clock;

constexpr std::size_t CHUNK = 16 * 1024;
// A paused sender goes on when its queue has drained to this level; the 256 KiB left are 16
// messages, which keep the connection busy meanwhile.
constexpr std::uint64_t LOW_WATER = 256 * 1024;

// Receives one connection's events and turns them into state that other threads wait on: the
// callbacks change the fields through update, and the waiters test them under the same mutex.
struct Counter final : peer::Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<peer::Candidate> candidates;
  std::optional<peer::ChannelId> remote_channel;
  bool open = false;
  // `lows` is a count and not a flag, so a sender can tell whether a new event came since it last
  // looked.
  std::uint64_t received = 0, lows = 0;

  template <class F>
  void update(F f) {
    {
      std::lock_guard guard(mutex);
      f();
    }
    // Notifies after the mutex is released, so a woken waiter does not run straight into a held
    // lock.
    changed.notify_all();
  }
  void candidate(const std::optional<peer::Candidate>& c) override {
    if (c) update([&] { candidates.push_back(*c); });
  }
  void states(const peer::States&) override {}
  void data_channel(peer::ChannelId id, const std::string&, bool) override {
    update([&] { remote_channel = id; });
  }
  void channel_open(peer::ChannelId) override {
    update([&] { open = true; });
  }
  void channel_message(peer::ChannelId, std::string data, bool) override {
    // Only the size is counted; the contents are not compared.
    update([&] { received += data.size(); });
  }
  void channel_closed(peer::ChannelId) override {}
  void buffered_amount_low(peer::ChannelId, std::uint64_t) override {
    update([&] { ++lows; });
  }
};

struct Peer {
  // Shared with the connection, and declared before it so that `pc` is destroyed first.
  std::shared_ptr<Counter> events = std::make_shared<Counter>();
  std::unique_ptr<peer::PeerConnection> pc;
};

// `field` includes the colon. The number is read past the blanks and up to the unit, so "VmRSS:
// 5120 kB" gives 5120; a field that is not found gives 0.
long rss_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// Both ends live in this process, so the figure covers sending and receiving together.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Turns a call that answers through a callback into a blocking one. The promise lives in this
// frame, which get() keeps in place until the answer comes; an error is thrown. The callback may
// answer only once, as a promise takes one value.
template <class T>
T wait_answer(auto start) {
  std::promise<std::expected<T, std::string>> promise;
  start([&](std::expected<T, std::string> r) { promise.set_value(std::move(r)); });
  auto result = promise.get_future().get();
  if (!result) throw std::runtime_error(result.error());
  return *result;
}

void hand_candidates(Peer& from, Peer& to) {
  std::vector<peer::Candidate> taken;
  {
    std::lock_guard guard(from.events->mutex);
    // Swapping the list out hands each candidate over once and lets the calls below run without
    // the lock that the callbacks need.
    taken.swap(from.events->candidates);
  }
  for (const auto& c : taken) (void)to.pc->add_ice_candidate(c);
}

// Returns when the last message is queued, not when it has arrived; wait_received covers the rest.
void send(Peer& side, peer::ChannelId channel, std::uint64_t total) {
  (void)side.pc->set_buffered_amount_low_threshold(channel, LOW_WATER);
  const std::string chunk(CHUNK, 'q');
  for (std::uint64_t sent = 0; sent < total; sent += CHUNK) {
    std::unique_lock lock(side.events->mutex);
    // Read before the buffered amount: if the queue drains between the check and the wait, the
    // count has already moved and the wait ends at once. Read afterwards, that event would be
    // missed and the sender could wait forever.
    const std::uint64_t lows = side.events->lows;
    lock.unlock();
    // Leaves room for one more message: with a 2 MiB bound the sender pauses from 2032 KiB on, so
    // a 16 KiB message never takes the queue past the bound.
    if (*side.pc->buffered_amount(channel) >= peer::MAX_BUFFERED_AMOUNT - CHUNK) {
      lock.lock();
      side.events->changed.wait(lock, [&] { return side.events->lows > lows; });
      lock.unlock();
    }
    if (auto queued = side.pc->send(channel, chunk, true); !queued)
      throw std::runtime_error(queued.error());
  }
}

void wait_received(Peer& side, std::uint64_t total) {
  std::unique_lock lock(side.events->mutex);
  side.events->changed.wait(lock, [&] { return side.events->received >= total; });
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const std::uint64_t total = mib << 20;
  peer::Configuration loopback;
  loopback.host_addresses = {"127.0.0.1"};

  // The first connection starts GStreamer; the memory of a connection is measured after that.
  Peer warmup;
  // Stays alive to the end, so its memory is in both readings and cancels out of the difference.
  warmup.pc = std::move(*peer::create_peer_connection(loopback, warmup.events));
  const long before = rss_kib("VmRSS:");
  Peer a, b;
  a.pc = std::move(*peer::create_peer_connection(loopback, a.events));
  b.pc = std::move(*peer::create_peer_connection(loopback, b.events));
  // The channel is created before the offer, so that the offer already describes it.
  const auto channel = *a.pc->create_data_channel("qrnl");
  // Each step waits for the one before, since b can answer only once it has a's offer.
  auto offer = wait_answer<peer::Description>([&](auto done) { a.pc->create_offer(done); });
  wait_answer<peer::States>([&](auto done) { a.pc->set_local_description(offer, done); });
  wait_answer<peer::States>([&](auto done) { b.pc->set_remote_description(offer, done); });
  auto answer = wait_answer<peer::Description>([&](auto done) { b.pc->create_answer(done); });
  wait_answer<peer::States>([&](auto done) { b.pc->set_local_description(answer, done); });
  wait_answer<peer::States>([&](auto done) { a.pc->set_remote_description(answer, done); });
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < until) {
    // Candidates turn up over time, so both lists are emptied on every pass until the channel is
    // there.
    hand_candidates(a, b);
    hand_candidates(b, a);
    std::unique_lock lock(b.events->mutex);
    if (a.events->open && b.events->remote_channel) break;
    // The limit of 50 ms matters because a's events do not wake b's condition; without it a's new
    // candidates could lie unhanded.
    b.events->changed.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (!b.events->remote_channel) {
    std::fprintf(stderr, "the channel did not open\n");
    return 1;
  }
  const long connected = rss_kib("VmRSS:");

  double cpu = cpu_seconds();
  auto start = Clock::now();
  send(a, channel, total);
  // The clock stops when b has everything, so data still queued at a is not counted as moved.
  wait_received(b, total);
  const double one_way = std::chrono::duration<double>(Clock::now() - start).count();
  const double one_way_cpu = cpu_seconds() - cpu;

  // The counts start again for the second run; otherwise b's count would already meet the total
  // and its wait would end at once.
  a.events->received = b.events->received = 0;
  cpu = cpu_seconds();
  start = Clock::now();
  // b sends on its end of the same channel, from a second thread because send blocks while its
  // queue is full.
  std::thread back([&] { send(b, *b.events->remote_channel, total); });
  send(a, channel, total);
  back.join();
  wait_received(a, total);
  wait_received(b, total);
  const double both = std::chrono::duration<double>(Clock::now() - start).count();
  const double both_cpu = cpu_seconds() - cpu;

  std::printf("one way:   %llu MiB in %.2f s = %.1f MiB/s, CPU %.3f s per MiB\n",
              static_cast<unsigned long long>(mib), one_way, mib / one_way, one_way_cpu / mib);
  // CPU is divided by twice the size, as both directions carry it: 256 MiB each way is 512 MiB
  // moved.
  std::printf("both ways: %llu MiB each in %.2f s = %.1f MiB/s each way, CPU %.3f s per MiB\n",
              static_cast<unsigned long long>(mib), both, mib / both, both_cpu / (2.0 * mib));
  // The growth is shared between a and b; the peak is that of the whole process, both runs
  // included.
  std::printf("memory: %ld KiB per connection (connected, before any data), peak RSS %ld KiB\n",
              (connected - before) / 2, rss_kib("VmHWM:"));
  // The goal is printed for the reader and does not change the exit status.
  std::printf("goal: at least 20 MiB/s with 16 KiB messages\n");
  return 0;
}
