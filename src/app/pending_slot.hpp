#pragma once
// A hand-over request waiting for the page: one optional text behind its own lock. A stash
// replaces the value, a take moves it out and leaves the slot empty.
#include <mutex>
#include <optional>
#include <string>

namespace app {

class PendingSlot {
 public:
  void stash(std::string value);
  std::optional<std::string> take();
  // Empties the slot (tests).
  void reset_for_tests();

 private:
  std::mutex mutex_;
  std::optional<std::string> value_;
};

// The .mrpack path from the first start's command line or from an open-file event.
class PendingMrpackOpen : public PendingSlot {};

// The instance id given by "--launch-profile" on the first start's command line.
class PendingProfileLaunch : public PendingSlot {};

}  // namespace app
