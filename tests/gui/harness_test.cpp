// The window tests' own harness: every wait on a process has a bound, a program that ends at
// start is reported at once with its log, and the processes a test starts end with it and keep
// none of its descriptors.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "gui/child_process.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"

namespace {

using gui::ChildProcess;

TEST(WindowHarness, AProgramThatEndsAtStartIsReportedWithItsLog) {
  fakes::IsolatedHome home;
  // No display to open: the program ends at once.
  try {
    gui::LauncherUnderTest app(home.path(), {.env = {{"DISPLAY", ""}}});
    FAIL() << "the program came up without a display";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_TRUE(message.starts_with("the launcher ended at start with status ")) << message;
    EXPECT_NE(message.find("display"), std::string::npos) << "no program log in: " << message;
  }
}

TEST(WindowHarness, WaitsAreBoundedAndAProcessThatIgnoresTermIsKilled) {
  ChildProcess stubborn({"/bin/sh", "-c", "trap '' TERM; exec sleep 600"}, {});
  EXPECT_EQ(stubborn.wait_for(std::chrono::milliseconds(100)), std::nullopt);
  EXPECT_THROW(stubborn.wait(std::chrono::milliseconds(100)), std::runtime_error);
  EXPECT_EQ(stubborn.stop(std::chrono::milliseconds(300)), 128 + SIGKILL);
  EXPECT_FALSE(stubborn.running());
}

// True while `pid` is a process that has not ended (a zombie has ended).
bool alive(pid_t pid) {
  const std::string stat = fakes::read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(WindowHarness, ChildrenEndWithTheTestProcessAndKeepNoneOfItsDescriptors) {
  fakes::TempDir dir;
  // A socket the test holds, as a fake service's, at a number of its own: the child must not
  // keep it open.
  constexpr int SOCKET = 50;
  ASSERT_EQ(::dup2(::socket(AF_INET, SOCK_STREAM, 0), SOCKET), SOCKET);
  int pid_pipe[2];
  ASSERT_EQ(::pipe(pid_pipe), 0);
  // A test process that dies without running its destructors, as a crashed one does.
  const pid_t test = ::fork();
  if (test == 0) {
    ::close(pid_pipe[0]);
    try {
      // The shell names its own descriptors (the glob reads them in the shell itself).
      auto* child = new ChildProcess({"/bin/sh", "-c", "cd /proc/$$/fd && echo *; exec sleep 600"},
                                     {}, (dir / "fds").string());
      // Its descriptors are listed before this process dies and takes it along.
      gui::eventually([&] { return !fakes::read_file(dir / "fds").empty(); });
      const pid_t pid = child->pid();
      (void)!::write(pid_pipe[1], &pid, sizeof pid);
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(pid_pipe[1]);
  pid_t child = -1;
  ASSERT_EQ(::read(pid_pipe[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(pid_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);
  EXPECT_TRUE(gui::eventually([&] { return !alive(child); }))
      << "process " << child << " outlived the process that started it";
  // The standard streams (and the shell's listing of its own folder), not the test's socket.
  std::istringstream listed(fakes::read_file(dir / "fds"));
  std::vector<int> fds{std::istream_iterator<int>(listed), std::istream_iterator<int>()};
  EXPECT_TRUE(std::ranges::find(fds, 1) != fds.end()) << "no listing";
  EXPECT_TRUE(std::ranges::find(fds, SOCKET) == fds.end()) << "the child kept the test's socket";
  ::close(SOCKET);
}

}  // namespace
