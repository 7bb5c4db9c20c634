#pragma once
// The bytes of a session's data events that the page has not yet passed on. A session reads
// from its local socket only while fewer than PAGE_WINDOW_BYTES are out, so a game that sends
// faster than the page and the channel carry waits in its own socket instead of piling up in
// the page (whose queue has a bound of its own) or in the window's event queue.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <mutex>

#include "services/game/runtime/lan_bridge/wakeup.hpp"

namespace services::game::runtime::lan_bridge {

inline constexpr std::uint64_t PAGE_WINDOW_BYTES = 2 * 1024 * 1024;

class PageWindow {
 public:
  // Bytes that went to the page as a data event (loop thread).
  void sent(std::uint64_t bytes);
  // Bytes the page says it passed on (any thread); more than are out counts as all of them.
  void taken(std::uint64_t bytes);
  std::uint64_t outstanding() const;
  // Returns once fewer than the window's bytes are out (loop thread).
  asio::awaitable<void> room();

 private:
  mutable std::mutex mutex_;
  std::uint64_t outstanding_ = 0;
  std::shared_ptr<Wakeup> wakeup_ = Wakeup::create();
};

}  // namespace services::game::runtime::lan_bridge
