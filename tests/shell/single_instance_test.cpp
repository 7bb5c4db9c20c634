#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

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
