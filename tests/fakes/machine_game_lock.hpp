#pragma once
// A launch refuses while any Minecraft client runs on the machine, so a test whose game may run
// holds this lock meanwhile: the games of two test runs on one machine (two checkouts, or a loop
// beside the suite) never meet. CTest's resource lock keeps the games of one run apart already;
// this one is a file lock that every test process of the machine respects.
#include <chrono>

namespace fakes {

class MachineGameLock {
 public:
  // Waits for the lock; throws when another process still holds it after `limit`.
  explicit MachineGameLock(std::chrono::seconds limit = std::chrono::minutes(10));
  ~MachineGameLock();
  MachineGameLock(const MachineGameLock&) = delete;
  MachineGameLock& operator=(const MachineGameLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace fakes
