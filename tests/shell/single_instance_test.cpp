#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "fakes/temp_dir.hpp"

namespace {

namespace si = shell::single_instance;

TEST(ShellSingleInstance, HandOverSurvivesAnyBytes) {
  const si::HandOver original{
      {"/usr/bin/quarnel", "/a/b c.mrpack", std::string("\xff\xfe\0x", 4), ""}, "/home/u"};
  auto decoded = si::decode(si::encode(original));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, original);

  const std::string encoded = si::encode(original);
  EXPECT_FALSE(si::decode(encoded.substr(0, encoded.size() - 1)));
  EXPECT_FALSE(si::decode(encoded + "x"));
  EXPECT_FALSE(si::decode("HTTP/1.1 200 OK"));
  EXPECT_FALSE(si::decode(std::string("QRNL1\xff\xff\xff\xff", 9)));
}

// Receives hand-overs as the running launcher would.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<si::HandOver> received;
  si::OnHandOver callback() {
    return [this](si::HandOver h) {
      std::lock_guard guard(mutex);
      received.push_back(std::move(h));
      arrived.notify_all();
    };
  }
  si::HandOver wait_first() {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [this] { return !received.empty(); });
    return received.front();
  }
};

TEST(ShellSingleInstance, SecondStartHandsOverAndEnds) {
  fakes::TempDir dir;
  const auto socket = dir.path() / "launcher.sock";
  Inbox inbox;
  auto first = si::acquire(socket, {{"quarnel"}, "/"}, inbox.callback());
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<si::Listener>>(*first));

  const si::HandOver second_args{{"quarnel", "/x/pack.mrpack", "--launch-profile", "abc"}, "/work"};
  Inbox unused;
  auto second = si::acquire(socket, second_args, unused.callback());
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*second));
  EXPECT_EQ(inbox.wait_first(), second_args);

  // Closing the listener frees the socket for the next first start.
  std::get<std::unique_ptr<si::Listener>>(*first)->close();
  EXPECT_FALSE(std::filesystem::exists(socket));
  auto third = si::acquire(socket, {{"quarnel"}, "/"}, unused.callback());
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<si::Listener>>(*third));
}

// A connection to the running launcher's socket that another process of the user holds open.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Whether the launcher has closed its end, after waiting at most `wait` for that.
  bool dropped(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte = 0;
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

std::unique_ptr<si::Listener> listen_on(const std::filesystem::path& socket, Inbox& inbox,
                                        si::ListenOptions options = {}) {
  auto acquired = si::acquire(socket, {{"quarnel"}, "/"}, inbox.callback(), options);
  EXPECT_TRUE(acquired) << acquired.error();
  if (!acquired || !std::holds_alternative<std::unique_ptr<si::Listener>>(*acquired)) return {};
  return std::move(std::get<std::unique_ptr<si::Listener>>(*acquired));
}

// A second start, as its process would make it; true when it handed over.
bool second_start(const std::filesystem::path& socket, const si::HandOver& args) {
  Inbox unused;
  auto second = si::acquire(socket, args, unused.callback());
  EXPECT_TRUE(second) << second.error();
  return second && std::holds_alternative<std::monostate>(*second);
}

TEST(ShellSingleInstance, IdleConnectionsAndASlowWriterDoNotKeepASecondStartOut) {
  fakes::TempDir dir;
  const auto socket = dir.path() / "launcher.sock";
  Inbox inbox;
  auto listener = listen_on(socket, inbox);
  ASSERT_TRUE(listener);
  std::vector<std::unique_ptr<RawClient>> stalled;
  for (int i = 0; i < 10; ++i) stalled.push_back(std::make_unique<RawClient>(socket));
  // A writer that sent the start of a frame and stalls.
  stalled.push_back(std::make_unique<RawClient>(socket));
  ASSERT_TRUE(stalled.back()->send(std::string("\0\0\0\x20QR", 6)));
  for (const auto& client : stalled) ASSERT_TRUE(client->connected());

  const si::HandOver args{{"quarnel", "/x/pack.mrpack"}, "/work"};
  EXPECT_TRUE(second_start(socket, args));
  EXPECT_EQ(inbox.wait_first(), args);
}

TEST(ShellSingleInstance, PastTheConnectionBoundTheLongestConnectedIsDropped) {
  fakes::TempDir dir;
  const auto socket = dir.path() / "launcher.sock";
  Inbox inbox;
  // No deadline ends a connection while the test makes them.
  auto listener = listen_on(socket, inbox, {.deadline = std::chrono::hours(1)});
  ASSERT_TRUE(listener);
  // At the bound: the hand-over is the last of MAX_CONNECTIONS, and nobody is dropped.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (std::size_t i = 0; i + 1 < si::MAX_CONNECTIONS; ++i)
    idle.push_back(std::make_unique<RawClient>(socket));
  EXPECT_TRUE(second_start(socket, {{"quarnel", "first"}, "/"}));
  for (const auto& client : idle) EXPECT_FALSE(client->dropped());

  // One past it: the oldest idle connection makes room, the others stay.
  idle.push_back(std::make_unique<RawClient>(socket));
  EXPECT_TRUE(second_start(socket, {{"quarnel", "second"}, "/"}));
  EXPECT_TRUE(idle.front()->dropped());
  for (std::size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->dropped()) << i;
  std::lock_guard guard(inbox.mutex);
  ASSERT_EQ(inbox.received.size(), 2u);
  EXPECT_EQ(inbox.received[1].args.back(), "second");
}

TEST(ShellSingleInstance, AWriterStillTricklingAtItsDeadlineIsDropped) {
  fakes::TempDir dir;
  const auto socket = dir.path() / "launcher.sock";
  Inbox inbox;
  auto listener = listen_on(socket, inbox, {.deadline = std::chrono::milliseconds(200)});
  ASSERT_TRUE(listener);
  // A frame of 64 KiB announced, then one byte at a time: every read brings something, so only
  // a deadline for the whole message ends it.
  RawClient trickler(socket);
  ASSERT_TRUE(trickler.send(std::string("\0\1\0\0", 4)));
  bool dropped = false;
  for (int sent = 0; !dropped && sent < 6000; ++sent) {
    dropped = !trickler.send("x") || trickler.dropped(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(dropped);
  std::lock_guard guard(inbox.mutex);
  EXPECT_TRUE(inbox.received.empty());
}

// A running launcher that takes the connection and the message and never answers: a second
// start waits for it, and stops at once when asked to end (its stop descriptor turns readable)
// instead of at the end of the hand-over's time.
TEST(ShellSingleInstance, AHandOverThatWaitsStopsWhenItsStopDescriptorIsReadable) {
  fakes::TempDir dir;
  const auto socket = dir.path() / "launcher.sock";
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket.c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const si::HandOver args{{"quarnel", "/x/pack.mrpack"}, "/work"};
  std::string received;
  int connection = -1;
  std::thread mute([&] {
    connection = ::accept(server, nullptr, nullptr);
    const std::size_t whole = 4 + si::encode(args).size();
    char chunk[4096];
    while (received.size() < whole) {
      const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
    }
    // The message is in; the answer never comes, and the program is asked to end.
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
  });
  Inbox unused;
  auto second = si::acquire(socket, args, unused.callback(), {}, stop[0]);
  mute.join();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "single instance: the hand-over was broken off");
  EXPECT_EQ(received.substr(4), si::encode(args));
  for (const int fd : {server, connection, stop[0], stop[1]}) ::close(fd);
}

TEST(ShellSingleInstance, SocketLeftByADeadLauncherIsReplaced) {
  fakes::TempDir dir;
  const auto socket = dir.path() / "launcher.sock";
  {
    // Bound and closed without unlinking: what a crash leaves behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  Inbox inbox;
  auto acquired = si::acquire(socket, {{"quarnel"}, "/"}, inbox.callback());
  ASSERT_TRUE(acquired) << acquired.error();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<si::Listener>>(*acquired));
}

TEST(ShellSingleInstance, SocketLivesInTheRuntimeFolder) {
  fakes::IsolatedHome home;
  const auto runtime = home.path() / "run";
  std::filesystem::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(si::socket_path("com.quarnel.launcher"), runtime / "com.quarnel.launcher.sock");
  unsetenv("XDG_RUNTIME_DIR");
  auto fallback = si::socket_path("com.quarnel.launcher");
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->filename(), "com.quarnel.launcher.sock");
  EXPECT_EQ(
      std::filesystem::status(fallback->parent_path()).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
}

}  // namespace
