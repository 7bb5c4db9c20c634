#include "platform/end_signal_latch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform::end_signal_latch {
namespace {

// Written by the handler, so only what a handler may touch.
volatile std::sig_atomic_t first_signal = 0;
int latch[2] = {-1, -1};

void on_end_signal(int signo) {
  const int saved = errno;
  if (first_signal == 0) first_signal = signo;
  if (latch[1] >= 0) {
    // A full pipe is readable already.
    [[maybe_unused]] const ssize_t written = ::write(latch[1], "x", 1);
  }
  errno = saved;
}

}  // namespace

void arm() {
  if (latch[0] >= 0) return;
  if (::pipe2(latch, O_CLOEXEC | O_NONBLOCK) != 0) latch[0] = latch[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signo : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signo, &action, nullptr);
}

int caught() { return first_signal; }

int descriptor() { return latch[0]; }

}  // namespace platform::end_signal_latch
