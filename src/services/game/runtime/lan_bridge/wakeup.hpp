#pragma once
// Wakes the loop's coroutines that wait for a change made on another thread. The waiter checks
// its condition and starts waiting in one turn of the loop, and notify() reaches the loop
// through a post made after the change, so no change is missed.
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <memory>

namespace services::game::runtime::lan_bridge {

class Wakeup : public std::enable_shared_from_this<Wakeup> {
 public:
  static std::shared_ptr<Wakeup> create();

  // Wakes every current waiter; callable from any thread.
  void notify();
  // Waits on the loop thread until the next notify() or until the waiting task is cancelled.
  asio::awaitable<void> wait();

 private:
  Wakeup();
  asio::steady_timer timer_;  // never expires: notify() cancels its waits
};

}  // namespace services::game::runtime::lan_bridge
