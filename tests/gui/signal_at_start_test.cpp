// The session ending the program while it is still starting: a signal that comes once the
// single-instance socket is taken, before the window is built and the event loop runs, still
// ends the program through its exit steps, as one that comes later does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <cstring>
#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"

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

INSTANTIATE_TEST_SUITE_P(SignalAtStart, SignalAtStart, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
