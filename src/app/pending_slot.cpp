/*
 * Holds one text that threads hand over under a mutex; std::exchange empties the slot, since a
 * moved-from optional would still count as filled.
 */
#include "app/pending_slot.hpp"

#include <utility>

namespace app {

void PendingSlot::stash(std::string value) {
  std::lock_guard guard(mutex_);
  value_ = std::move(value);
}

std::optional<std::string> PendingSlot::take() {
  std::lock_guard guard(mutex_);
  return std::exchange(value_, std::nullopt);
}

void PendingSlot::reset_for_tests() {
  std::lock_guard guard(mutex_);
  value_.reset();
}

}  // namespace app
