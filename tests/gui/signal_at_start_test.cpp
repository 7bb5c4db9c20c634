// The session ending the program while it is still starting: a signal that comes once the
// single-instance socket is taken, before the window is built and the event loop runs, still
// ends the program through its exit steps, as one that comes later does; one that comes where
// the program would end without a loop (handing over to a running launcher, no display) ends it
// at once, with the signal's exit status.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "shell/single_instance.hpp"

namespace {

namespace fs = std::filesystem;

class SignalAtStart : public ::testing::TestWithParam<int> {};

TEST_P(SignalAtStart, EndsTheProgramThroughItsExitSteps) {
  fakes::TempDir home;
  auto display = gui::start_virtual_display(home / "xvfb.log");
  const fs::path socket = home / "runtime" / "com.quarnel.launcher.sock";
  const fs::path log = home / "app.log";
  auto app = gui::ChildProcess::start_traced(
      {QUARNEL_BINARY}, gui::program_environment(home.path(), display.name), log.string());
  // Right after the socket listens: the first thing the exit steps undo is there, nothing of
  // the window yet.
  const bool stopped = app->run_until_call(
      SYS_listen, [&] { return fs::exists(fs::symlink_status(socket)); },
      [&] { ASSERT_EQ(::kill(app->pid(), GetParam()), 0); });
  ASSERT_TRUE(stopped) << fakes::read_file(log);
  EXPECT_EQ(app->wait(), 0) << fakes::read_file(log);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// No display: the program, stopped right after it took the socket, is asked to end and then
// finds no display; it ends as the signal asked, its socket removed.
TEST_P(SignalAtStart, WithNoDisplayEndsTheProgramAsTheSignalAsks) {
  fakes::TempDir home;
  const fs::path socket = home / "runtime" / "com.quarnel.launcher.sock";
  const fs::path log = home / "app.log";
  auto app = gui::ChildProcess::start_traced(
      {QUARNEL_BINARY}, gui::program_environment(home.path(), ""), log.string());
  const bool stopped = app->run_until_call(
      SYS_listen, [&] { return fs::exists(fs::symlink_status(socket)); },
      [&] { ASSERT_EQ(::kill(app->pid(), GetParam()), 0); });
  ASSERT_TRUE(stopped) << fakes::read_file(log);
  EXPECT_EQ(app->wait(), 128 + GetParam()) << fakes::read_file(log);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// A running launcher that takes the hand-over and does not answer yet: the second start, asked
// to end while it waits, ends at once with the signal's status instead of waiting out the
// hand-over's time and then opening a window of its own. It ends through its own exit, as the
// caught signal makes it: killed by the signal's default action, it would give the same status.
TEST_P(SignalAtStart, DuringASlowHandOverEndsTheProgramAtOnce) {
  fakes::TempDir home;
  auto display = gui::start_virtual_display(home / "xvfb.log");
  const auto env = gui::program_environment(home.path(), display.name);
  const fs::path socket = home / "runtime" / "com.quarnel.launcher.sock";
  const int running = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket.c_str());
  ASSERT_EQ(::bind(running, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(running, 4), 0);
  const fs::path log = home / "app.log";
  gui::ChildProcess app({QUARNEL_BINARY}, env, log.string());

  // The whole hand-over read (its length, then the message), and no answer.
  pollfd incoming{running, POLLIN, 0};
  ASSERT_EQ(::poll(&incoming, 1, 60'000), 1) << fakes::read_file(log);
  const int connection = ::accept4(running, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(connection, 0);
  std::string received;
  std::uint32_t length = 0;
  char chunk[4096];
  while (received.size() < 4 || received.size() < 4 + length) {
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    ASSERT_GT(n, 0) << fakes::read_file(log);
    received.append(chunk, static_cast<std::size_t>(n));
    if (received.size() >= 4)
      for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(received[i]);
  }
  ASSERT_TRUE(shell::single_instance::decode(received.substr(4)));
  ASSERT_EQ(::kill(app.pid(), GetParam()), 0);
  EXPECT_EQ(app.wait(), 128 + GetParam()) << fakes::read_file(log);
  EXPECT_FALSE(app.killed()) << "the signal was not caught: " << fakes::read_file(log);
  EXPECT_EQ(fakes::read_file(log).find("did not answer"), std::string::npos)
      << fakes::read_file(log);
  ::close(connection);
  ::close(running);
}

INSTANTIATE_TEST_SUITE_P(SignalAtStart, SignalAtStart, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
