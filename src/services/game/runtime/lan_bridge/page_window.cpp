/*
 * Counts the bytes sent to the page but not yet acknowledged, and suspends a session's reading
 * while that count is at or above PAGE_WINDOW_BYTES.
 */
#include "services/game/runtime/lan_bridge/page_window.hpp"

#include <atomic>

#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

std::atomic<std::size_t> waiting_reads{0};

}  // namespace

void PageWindow::sent(std::uint64_t bytes) {
  std::lock_guard guard(mutex_);
  outstanding_ += bytes;
}

void PageWindow::taken(std::uint64_t bytes) {
  {
    std::lock_guard guard(mutex_);
    // Clamped because the count is unsigned: acknowledging 500 with 300 outstanding leaves 0
    // instead of wrapping to a huge value that would block reading.
    outstanding_ -= std::min(outstanding_, bytes);
  }
  wakeup_->notify();
}

std::uint64_t PageWindow::outstanding() const {
  std::lock_guard guard(mutex_);
  return outstanding_;
}

asio::awaitable<void> PageWindow::room() {
  if (outstanding() < PAGE_WINDOW_BYTES) co_return;
  // Counted only past the early return, so reads that find room at once do not show up as waiting.
  ++waiting_reads;
  try {
    while (outstanding() >= PAGE_WINDOW_BYTES) co_await wakeup_->wait();
  } catch (...) {
    // A cancelled wait (the pump ends) leaves by the exception of the next one.
    --waiting_reads;
    throw;
  }
  --waiting_reads;
}

std::size_t reads_waiting_for_page() { return waiting_reads.load(); }

}  // namespace services::game::runtime::lan_bridge
