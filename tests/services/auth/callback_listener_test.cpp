// The bounds both sign-in listeners share, through the real Microsoft redirect listener and the
// real Ely.by callback server over loopback: connections served at once, the read deadline of one
// connection, and threads that do not grow with the number of connections.
#include "services/auth/callback_listener.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/loopback_tcp.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/ely/callback_server.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/microsoft/oauth_session.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "services/auth/microsoft/redirect_listener.hpp"

namespace {

using namespace std::chrono_literals;
using fakes::Reply;
using fakes::TcpSocket;
namespace ms = services::auth::microsoft;
namespace ely = services::auth::ely;
constexpr std::size_t MAX = services::auth::MAX_CALLBACK_CONNECTIONS;

// One of the two sign-ins as a test drives it: start on a port, the pending state, and the path
// of its callback.
struct SignInKind {
  const char* name;
  std::function<std::string(fakes::RecordingAppHandle&, std::uint16_t port,
                            std::chrono::milliseconds read_deadline)>
      start;  // the pending state
  std::string callback_path;
  const char* complete_event;
};

void PrintTo(const SignInKind& kind, std::ostream* out) { *out << kind.name; }

std::string pending_state_in(const std::string& url) {
  return ms::parse_param(url.substr(url.find('?') + 1), "state").value_or("");
}

const SignInKind SIGN_IN_KINDS[] = {
    {"microsoft",
     [](fakes::RecordingAppHandle& app, std::uint16_t port, std::chrono::milliseconds deadline) {
       return pending_state_in(
           ms::start_ms_oauth(app, "en", {.port = port, .read_timeout = deadline}).value());
     },
     "/", "ms-login-complete"},
    {"ely",
     [](fakes::RecordingAppHandle& app, std::uint16_t port, std::chrono::milliseconds deadline) {
       return pending_state_in(
           ely::start_ely_oauth(app, {.port = port, .read_timeout = deadline}).value());
     },
     "/callback", "ely-login-complete"},
};

// Not a callback: both listeners answer it and wait on.
constexpr std::string_view STRAY_REQUEST = "POST /callback HTTP/1.1\r\n\r\n";

std::string listener_ask(std::uint16_t port, std::string_view request) {
  auto socket = fakes::connect_loopback(port);
  EXPECT_TRUE(socket.valid() && socket.send_all(request));
  return socket.read_to_end();
}

std::size_t task_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// Address space of the process, in KiB.
long address_space_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stol(line.substr(7));
  return -1;
}

// Sends a request line that never ends, a byte at a time, until stopped.
class Trickler {
 public:
  explicit Trickler(std::uint16_t port) : socket_(fakes::connect_loopback(port)) {
    thread_ = std::thread([this] {
      const std::string line = "GET /callback?pad=" + std::string(4000, 'a');
      for (std::size_t i = 0; i < line.size() && !stop_; ++i) {
        if (!socket_.send_all(line.substr(i, 1))) return;
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  ~Trickler() {
    stop_ = true;
    thread_.join();
  }
  const TcpSocket& socket() const { return socket_; }

 private:
  TcpSocket socket_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

class CallbackListener : public ::testing::TestWithParam<SignInKind> {
 protected:
  void SetUp() override {
    ms::clear_session();
    ely::take_oauth_state();
    microsoft.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
                        {fakes::MicrosoftServicesFake::token_reply("ms-access", "ms-refresh")});
    ely_api.server.on_get("/api/account/v1/info",
                          {Reply::ok(R"({"id": 7, "uuid": "ab-CD", "username": "ElyUser"})")});
    ely_api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                      {fakes::LauncherApiFake::token_reply("ely-access", "ely-refresh")});
  }
  void TearDown() override {
    ms::end_ms_listener();
    ely::end_ely_listener();
  }
  const SignInKind& kind() const { return GetParam(); }
  std::string start(std::chrono::milliseconds read_deadline = 10min) {
    return kind().start(app, port, read_deadline);
  }
  // The browser's redirect: answered with the success page, and the sign-in completes.
  void expect_callback_completes(const std::string& state) {
    const std::string page =
        listener_ask(port, "GET " + kind().callback_path + "?code=the-code&state=" + state +
                               " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_TRUE(completed(1));
  }
  // True once the sign-in has completed `times` times in all.
  bool completed(std::size_t times) {
    return app.wait_until([&](const std::vector<fakes::RecordedEvent>& events) {
      return static_cast<std::size_t>(std::ranges::count_if(
                 events, [&](const auto& e) { return e.name == kind().complete_event; })) >= times;
    });
  }

  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::MicrosoftServicesFake microsoft;
  fakes::LauncherApiFake ely_api;
  fakes::RecordingAppHandle app;
  std::uint16_t port = fakes::unused_loopback_port();
};

INSTANTIATE_TEST_SUITE_P(BothSignIns, CallbackListener, ::testing::ValuesIn(SIGN_IN_KINDS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CallbackListener, ConnectionsUpToTheBoundAreServedAtOnceAndPastItTheOldestGoes) {
  const std::string state = start();
  // At the bound: every connection is held until it speaks, then answered.
  std::vector<TcpSocket> held;
  for (std::size_t i = 0; i < MAX; ++i) held.push_back(fakes::connect_loopback(port));
  for (auto& socket : held) {
    ASSERT_TRUE(socket.send_all(STRAY_REQUEST));
    EXPECT_TRUE(socket.read_to_end().starts_with("HTTP/1.1 4"));
  }

  // One past: the oldest connection is let go unanswered. Silent connections and a client that
  // trickles its request line fill the places, and the browser's redirect still gets in.
  held.clear();
  for (int i = 0; i < 2; ++i) held.push_back(fakes::connect_loopback(port));
  Trickler trickler(port);
  for (std::size_t i = 3; i < MAX; ++i) held.push_back(fakes::connect_loopback(port));
  held.push_back(fakes::connect_loopback(port));
  EXPECT_TRUE(held.front().reads_end());
  expect_callback_completes(state);
}

TEST_P(CallbackListener, ARequestHasItsReadDeadline) {
  // Within its deadline a request trickled byte by byte is read whole.
  {
    const std::string state = start();
    auto slow = fakes::connect_loopback(port);
    const std::string request =
        "GET " + kind().callback_path + "?code=the-code&state=" + state + " HTTP/1.1\r\n";
    for (const char c : request) {
      ASSERT_TRUE(slow.send_all(std::string(1, c)));
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(slow.read_to_end().starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(completed(1));
  }
  // Past it, a silent connection and a line still trickling are let go, and the listener waits
  // on for the browser.
  const std::string state = start(1s);
  const auto silent = fakes::connect_loopback(port);
  Trickler trickler(port);
  EXPECT_TRUE(silent.reads_end());
  trickler.socket().read_to_end();
  const std::string page = listener_ask(
      port, "GET " + kind().callback_path + "?code=the-code&state=" + state + " HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_TRUE(completed(2));
}

TEST_P(CallbackListener, ManyConnectionsAddNoThreadAndNoStack) {
  const std::string state = start();
  // The fakes start their worker threads before they answer the first request.
  for (const auto* fake : {&microsoft.server, &ely_api.server})
    ASSERT_FALSE(listener_ask(static_cast<std::uint16_t>(fake->port()),
                              "GET /settle HTTP/1.1\r\nConnection: close\r\n\r\n")
                     .empty());
  ASSERT_TRUE(listener_ask(port, STRAY_REQUEST).starts_with("HTTP/1.1 4"));
  const std::size_t threads = task_count();
  const long address_space = address_space_kib();

  // Connections held open: the last one answered means all before it were taken in.
  std::vector<TcpSocket> held;
  for (std::size_t i = 0; i + 1 < MAX; ++i) held.push_back(fakes::connect_loopback(port));
  ASSERT_TRUE(listener_ask(port, STRAY_REQUEST).starts_with("HTTP/1.1 4"));
  EXPECT_EQ(task_count(), threads);
  held.clear();
  // Connections one after another: each one served and gone leaves nothing behind.
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(listener_ask(port, STRAY_REQUEST).starts_with("HTTP/1.1 4"));
  EXPECT_EQ(task_count(), threads);
  // A thread stack kept per connection would be 8 MiB each: 2.4 GiB here.
  EXPECT_LT(address_space_kib() - address_space, 256 * 1024);
  expect_callback_completes(state);
}

}  // namespace
