#pragma once
// A watched boolean: one sender that any thread may set, receivers on the loop thread that
// read the latest value or wait for the next change. The sessions' running flags and forward
// gates are such values.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <utility>

namespace services::game::runtime::lan_bridge {

struct WatchState;

class WatchReceiver {
 public:
  explicit WatchReceiver(std::shared_ptr<WatchState> state);

  bool value() const;
  // True once the sender is gone; no change follows then.
  bool sender_gone() const;
  // Returns at the first change after the last one this receiver has seen.
  asio::awaitable<void> changed();

 private:
  std::shared_ptr<WatchState> state_;
  std::uint64_t seen_;
};

class WatchSender {
 public:
  explicit WatchSender(bool initial);
  ~WatchSender();
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&&) noexcept;

  void set(bool value);
  WatchReceiver subscribe() const;

 private:
  void release();
  std::shared_ptr<WatchState> state_;
};

}  // namespace services::game::runtime::lan_bridge
