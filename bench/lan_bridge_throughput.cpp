// Throughput of the LAN bridge: N bytes (default 256 MiB) from a "host game" through a host
// session, the page's path (data events as JSON with Base64, then writes) and a guest session to
// a "guest game", against a plain relay thread copying the same bytes between two loopback
// sockets. Both runs check every byte. Prints the times, their ratio and the CPU time used.
//
//   quarnel_bench_lan_bridge [MiB]
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "services/game/runtime/lan_bridge/event_loop.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace {

namespace lan_bridge = services::game::runtime::lan_bridge;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Buffer size of the sending and checking ends; the relay of the plain run copies through a 16 KiB
// buffer of its own.
constexpr std::size_t BLOCK = 64 * 1024;

// Each byte follows from its offset alone, so the two ends need share nothing but the count. i *
// 131 by itself repeats every 256 bytes; the i >> 13 term shifts the pattern by one every 8 KiB,
// so a lost or swapped block shows. Offset 0 gives 0, while offset 8192 gives 0 + 1 = 1.
char pattern_byte(std::uint64_t i) { return static_cast<char>((i * 131 + (i >> 13)) & 0xFF); }

// User plus system time of the whole process, so a run's figure also holds the work of making and
// checking the pattern.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes a clock id so that one thread can read another's CPU time; the id is of use only while its
// thread lives.
double thread_cpu_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void send_pattern(tcp::socket& socket, std::uint64_t total) {
  std::vector<char> block(BLOCK);
  for (std::uint64_t sent = 0; sent < total;) {
    // The last block is cut to what is left: 100 KiB goes out as 64 KiB and then 36 KiB.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, total - sent));
    for (std::size_t i = 0; i < n; ++i) block[i] = pattern_byte(sent + i);
    asio::write(socket, asio::buffer(block.data(), n));
    sent += n;
  }
}

// True when exactly the pattern's `total` bytes arrive.
bool receive_pattern(tcp::socket& socket, std::uint64_t total) {
  std::vector<char> block(BLOCK);
  for (std::uint64_t got = 0; got < total;) {
    asio::error_code ec;
    // A read returns whatever has arrived, so blocks here need not match those sent; the running
    // offset `got` picks the expected byte.
    const std::size_t n = socket.read_some(asio::buffer(block), ec);
    // The other end closing early arrives here as an error too, so a short stream counts as not
    // intact.
    if (ec) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (block[i] != pattern_byte(got + i)) return false;
    got += n;
  }
  return true;
}

// The defaults describe a failed run: through_bridge returns them when a session does not start,
// and main then exits with 1.
struct Run {
  double seconds = 0;
  double cpu_seconds = 0;
  bool intact = false;
};

// Two loopback connections joined by a thread that copies what it reads.
Run plain_copy(std::uint64_t total) {
  // The context is never run; the sockets need it to exist, but all calls on them here are
  // blocking ones.
  asio::io_context io;
  tcp::acceptor in(io, {asio::ip::address_v4::loopback(), 0});
  tcp::acceptor out(io, {asio::ip::address_v4::loopback(), 0});
  tcp::socket writer(io), relay_in(io), relay_out(io), reader(io);
  // Connecting before accepting works on one thread, because the system completes the connection
  // in the listener's queue.
  writer.connect(in.local_endpoint());
  in.accept(relay_in);
  relay_out.connect(out.local_endpoint());
  out.accept(reader);

  const double cpu_before = process_cpu_seconds();
  const auto start = Clock::now();
  std::thread relay([&] {
    std::vector<char> block(16 * 1024);
    // The relay stops by count, since the writer's socket stays open and no end of stream would
    // come.
    for (std::uint64_t moved = 0; moved < total;) {
      asio::error_code ec;
      const std::size_t n = relay_in.read_some(asio::buffer(block), ec);
      if (ec) return;
      asio::write(relay_out, asio::buffer(block.data(), n));
      moved += n;
    }
  });
  std::thread sender([&] { send_pattern(writer, total); });
  Run run;
  // Reading has to overlap with the sender and the relay: the socket buffers hold only part of a
  // large total, and the writers would block.
  run.intact = receive_pattern(reader, total);
  // The time ends with the last checked byte, before the joins; CPU is read after them, so the
  // threads' last work is counted.
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sender.join();
  relay.join();
  run.cpu_seconds = process_cpu_seconds() - cpu_before;
  return run;
}

// The page's side: every data event of the host session becomes a write to the guest session,
// in order, on a thread of its own (as the page's write chain is), and is then acknowledged.
class PageRelay : public app::EventSink {
 public:
  // Waits until the new thread has published its clock id, so cpu_seconds can be called as soon as
  // the object exists.
  PageRelay() : thread_([this] { forward(); }) { clock_ = clock_ready_.get_future().get(); }
  ~PageRelay() override {
    {
      // Setting the flag under the mutex keeps the thread from missing it between testing its
      // condition and going to sleep.
      std::lock_guard guard(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Only queues the payload; parsing and writing happen on the relay's thread, so the emitting
  // thread is not held up by them.
  void emit(std::string_view event, std::string payload_json) override {
    if (event != "lan-bridge-data") return;
    {
      std::lock_guard guard(mutex_);
      payloads_.push_back(std::move(payload_json));
    }
    wake_.notify_one();
  }
  std::shared_ptr<app::WindowControl> window_control(std::string_view) override { return nullptr; }

  double cpu_seconds() const { return thread_cpu_seconds(clock_); }

 private:
  void forward() {
    clockid_t own{};
    pthread_getcpuclockid(pthread_self(), &own);
    clock_ready_.set_value(own);
    for (;;) {
      std::string payload;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return done_ || !payloads_.empty(); });
        // The wait ended with nothing queued, so done_ is set. Payloads queued before the end are
        // still forwarded first.
        if (payloads_.empty()) return;
        payload = std::move(payloads_.front());
        payloads_.pop_front();
      }
      const auto event = nlohmann::json::parse(payload);
      // Both sessions emit into this object; only the host's data is passed on, as the measured
      // stream runs one way.
      if (event.at("session_id") != "host") continue;
      const std::string data = event.at("data_b64").get<std::string>();
      auto written = lan_bridge::write("guest", data);
      if (!written) std::fprintf(stderr, "write failed: %s\n", written.error().c_str());
      // Passed on: the host session may read on.
      const std::size_t padding = data.ends_with("==") ? 2 : data.ends_with("=") ? 1 : 0;
      // Acknowledges decoded bytes without decoding: every 4 Base64 characters stand for 3 bytes,
      // less the padding. 8 characters ending in one "=" give 8 / 4 * 3 - 1 = 5.
      lan_bridge::acknowledge("host", data.size() / 4 * 3 - padding);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> payloads_;
  bool done_ = false;
  std::promise<clockid_t> clock_ready_;
  clockid_t clock_{};
  // Declared last, because the thread starts during construction and uses the members above at
  // once.
  std::thread thread_;
};

// The id has to be taken on the loop's own thread, hence the post. Capturing the local promise by
// reference works because get() waits for the handler to set it.
clockid_t loop_thread_clock() {
  std::promise<clockid_t> clock;
  asio::post(lan_bridge::event_loop(), [&] {
    clockid_t id{};
    pthread_getcpuclockid(pthread_self(), &id);
    clock.set_value(id);
  });
  return clock.get_future().get();
}

// The guest side is set up first, so the host's bytes have somewhere to go from the start. The two
// CPU results are written only when both sessions start.
Run through_bridge(std::uint64_t total, double& loop_cpu, double& page_cpu) {
  PageRelay page;
  asio::io_context io;
  tcp::acceptor host_game(io, {asio::ip::address_v4::loopback(), 0});
  auto guest_port = lan_bridge::start_guest(page, "guest");
  if (!guest_port) {
    std::fprintf(stderr, "start_guest: %s\n", guest_port.error().c_str());
    return {};
  }
  tcp::socket guest_game(io), host_side(io);
  guest_game.connect({asio::ip::address_v4::loopback(), *guest_port});
  if (auto allowed = lan_bridge::guest_allow_forward("guest"); !allowed) {
    std::fprintf(stderr, "guest_allow_forward: %s\n", allowed.error().c_str());
    return {};
  }
  auto started = lan_bridge::start_host(page, "host", host_game.local_endpoint().port());
  if (!started) {
    std::fprintf(stderr, "start_host: %s\n", started.error().c_str());
    return {};
  }
  // Takes the connection that the host session makes to this listener, which plays the host's
  // game.
  host_game.accept(host_side);

  const clockid_t loop_clock = loop_thread_clock();
  // All counters are read after the setup, so the differences cover the transfer alone.
  const double loop_before = thread_cpu_seconds(loop_clock);
  const double page_before = page.cpu_seconds();
  const double cpu_before = process_cpu_seconds();
  const auto start = Clock::now();
  std::thread sender([&] { send_pattern(host_side, total); });
  Run run;
  run.intact = receive_pattern(guest_game, total);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sender.join();
  run.cpu_seconds = process_cpu_seconds() - cpu_before;
  loop_cpu = thread_cpu_seconds(loop_clock) - loop_before;
  page_cpu = page.cpu_seconds() - page_before;
  // Ends the sessions' use of `page` while it still exists; the thread clocks have been read by
  // now.
  lan_bridge::reset_for_tests();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const std::uint64_t total = mib << 20;
  const Run plain = plain_copy(total);
  double loop_cpu = 0, page_cpu = 0;
  const Run bridge = through_bridge(total, loop_cpu, page_cpu);
  const auto rate = [&](const Run& r) { return static_cast<double>(mib) / r.seconds; };
  std::printf("bytes relayed:        %llu (%llu MiB), every byte checked\n",
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(mib));
  std::printf("plain socket copy:    %.3f s, %.0f MiB/s, process CPU %.3f s, intact: %s\n",
              plain.seconds, rate(plain), plain.cpu_seconds, plain.intact ? "yes" : "NO");
  std::printf("through the bridge:   %.3f s, %.0f MiB/s, process CPU %.3f s, intact: %s\n",
              bridge.seconds, rate(bridge), bridge.cpu_seconds, bridge.intact ? "yes" : "NO");
  // This is a single thread, so a figure near 100% means the loop itself limits the speed.
  std::printf("  bridge loop thread: CPU %.3f s (%.0f%% of the run)\n", loop_cpu,
              100.0 * loop_cpu / bridge.seconds);
  std::printf("  page relay thread:  CPU %.3f s (JSON and the writes' Base64 decoding)\n",
              page_cpu);
  // Above 1 the bridge is slower: 2.00 means it took twice as long as the plain copy.
  std::printf("ratio bridge / plain: %.2f\n", bridge.seconds / plain.seconds);
  // Speed does not affect the exit status, only whether both streams arrived intact.
  return plain.intact && bridge.intact ? 0 : 1;
}
