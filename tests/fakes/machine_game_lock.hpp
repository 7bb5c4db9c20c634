#pragma once
// A launch refuses while any Minecraft client runs on the machine, so a test whose game may run
// holds this lock meanwhile: the games of two test runs on one machine (two checkouts, or a loop
// beside the suite) never meet. CTest's resource lock keeps the games of one run apart already;
// this one is a file lock that every test process of the machine respects.
#include <chrono>
#include <filesystem>

namespace fakes {

// The one file all runs of the machine lock (the CTest entry of the launch tool takes it with
// flock(1) too).
inline constexpr const char* MACHINE_GAME_LOCK_FILE = "/tmp/quarnel-test-game.lock";

class MachineGameLock {
 public:
  // Waits for the lock; throws when another process still holds it after `limit`, and when what
  // lies at `file` is not a regular file of this user (a link is not followed).
  explicit MachineGameLock(std::chrono::seconds limit = std::chrono::minutes(10),
                           const std::filesystem::path& file = MACHINE_GAME_LOCK_FILE);
  ~MachineGameLock();
  MachineGameLock(const MachineGameLock&) = delete;
  MachineGameLock& operator=(const MachineGameLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace fakes
