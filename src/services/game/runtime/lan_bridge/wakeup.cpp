/*
 * Uses a timer that never expires as a signal: wait() suspends on it, and notify() cancels those
 * waits from the loop.
 */
#include "services/game/runtime/lan_bridge/wakeup.hpp"

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "services/game/runtime/lan_bridge/event_loop.hpp"

namespace services::game::runtime::lan_bridge {

Wakeup::Wakeup() : timer_(event_loop(), asio::steady_timer::time_point::max()) {}

std::shared_ptr<Wakeup> Wakeup::create() { return std::shared_ptr<Wakeup>(new Wakeup()); }

void Wakeup::notify() {
  // The timer may not be touched from two threads at once, hence the post; self keeps the object
  // alive until the handler has run.
  asio::post(timer_.get_executor(), [self = shared_from_this()] { self->timer_.cancel(); });
}

asio::awaitable<void> Wakeup::wait() {
  asio::error_code ec;  // a wake-up ends the wait as "aborted"; the caller re-checks its state
  co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace services::game::runtime::lan_bridge
