#include "platform/process_end.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(ProcessEnd, WaitsUntilTheProcessEndsAndAnswersAtOnceForOneThatIsGone) {
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Runs until the test closes its end of the pipe.
    ::close(gate[1]);
    char c;
    while (::read(gate[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(gate[0]);
  EXPECT_FALSE(platform::wait_for_process_end(child, milliseconds(0)));
  ::close(gate[1]);
  EXPECT_TRUE(platform::wait_for_process_end(child, milliseconds(60'000)));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Reaped, the process id names nothing any more.
  EXPECT_TRUE(platform::wait_for_process_end(child, milliseconds(0)));
  EXPECT_TRUE(platform::wait_for_process_end(0, milliseconds(0)));
}

}  // namespace
