#pragma once
// A process started at a chosen free process id, as when the system gives the id of a reaped
// process to a new one: `sleep` started with clone3's set_tid, which needs CAP_SYS_ADMIN or
// CAP_CHECKPOINT_RESTORE. Killed and reaped when it goes.
#include <cstdint>
#include <expected>
#include <string>

namespace fakes {

class ProcessAtPid {
 public:
  // A live process with id `pid`, or why the system would not start one there.
  static std::expected<ProcessAtPid, std::string> start(std::uint64_t pid);
  ~ProcessAtPid();
  ProcessAtPid(ProcessAtPid&& other) noexcept;
  ProcessAtPid& operator=(ProcessAtPid&&) = delete;
  ProcessAtPid(const ProcessAtPid&) = delete;
  ProcessAtPid& operator=(const ProcessAtPid&) = delete;

  std::uint64_t pid() const { return pid_; }

 private:
  explicit ProcessAtPid(std::uint64_t pid) : pid_(pid) {}
  std::uint64_t pid_ = 0;
};

}  // namespace fakes
