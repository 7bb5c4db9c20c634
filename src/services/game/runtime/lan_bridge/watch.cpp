/*
 * Shares one boolean between a sender and its receivers through a mutex-guarded state with a
 * version counter. Setting the value or losing the sender raises the version and then notifies; a
 * receiver compares that version with the last one it saw.
 */
#include "services/game/runtime/lan_bridge/watch.hpp"

#include <mutex>

#include "services/game/runtime/lan_bridge/wakeup.hpp"

namespace services::game::runtime::lan_bridge {

struct WatchState {
  mutable std::mutex mutex;
  bool value = false;
  std::uint64_t version = 0;
  bool sender_alive = true;
  std::shared_ptr<Wakeup> wakeup = Wakeup::create();

  std::uint64_t current_version() const {
    std::lock_guard guard(mutex);
    return version;
  }
};

WatchReceiver::WatchReceiver(std::shared_ptr<WatchState> state)
    : state_(std::move(state)), seen_(state_->current_version()) {}

bool WatchReceiver::value() const {
  std::lock_guard guard(state_->mutex);
  return state_->value;
}

bool WatchReceiver::sender_gone() const {
  std::lock_guard guard(state_->mutex);
  return !state_->sender_alive;
}

// Rechecks after each wake-up, since a wait can end without a change. Changes in between merge:
// seen at 3 and now at 5, it returns once and remembers 5.
asio::awaitable<void> WatchReceiver::changed() {
  while (state_->current_version() == seen_) co_await state_->wakeup->wait();
  seen_ = state_->current_version();
}

WatchSender::WatchSender(bool initial) : state_(std::make_shared<WatchState>()) {
  state_->value = initial;
}

WatchSender::~WatchSender() { release(); }

WatchSender& WatchSender::operator=(WatchSender&& other) noexcept {
  // The old state is released first, so its receivers learn that their sender is gone.
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

void WatchSender::release() {
  // A moved-from sender has no state and announces nothing.
  if (!state_) return;
  {
    std::lock_guard guard(state_->mutex);
    state_->sender_alive = false;
    ++state_->version;
  }
  state_->wakeup->notify();
  state_.reset();
}

void WatchSender::set(bool value) {
  {
    std::lock_guard guard(state_->mutex);
    state_->value = value;
    // Raised even when the value stays the same, so setting it again also wakes receivers.
    ++state_->version;
  }
  state_->wakeup->notify();
}

WatchReceiver WatchSender::subscribe() const { return WatchReceiver(state_); }

}  // namespace services::game::runtime::lan_bridge
