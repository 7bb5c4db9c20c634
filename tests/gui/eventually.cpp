/*
 * Polls on the calling thread, testing the condition before the clock, so even a zero limit gets
 * one try.
 */
#include "gui/eventually.hpp"

#include <thread>

namespace gui {

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace gui
