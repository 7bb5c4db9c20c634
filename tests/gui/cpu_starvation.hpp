#pragma once
// The program under test held to a small share of one core, so that a step that races the
// program (a key sent before the page settled, a file read before it was written) fails at will
// instead of once in many runs on a loaded machine. Asked for with QUARNEL_GUI_STARVE=PERCENT (of
// one core, per 100 ms): the program and every process it starts (its web processes, a game) go
// into a cpu cgroup of their own with that quota; where no cgroup can be made, the whole process
// tree is stopped and continued on the same duty cycle instead.
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gui {

class CpuStarvation {
 public:
  // Nothing when QUARNEL_GUI_STARVE is unset, empty or 0; throws on a value that is not a
  // percentage from 1 to 99.
  static std::unique_ptr<CpuStarvation> from_environment();
  ~CpuStarvation();
  CpuStarvation(const CpuStarvation&) = delete;
  CpuStarvation& operator=(const CpuStarvation&) = delete;

  // `argv` as started inside the starved group: a shell that joins the cgroup and then runs the
  // program in its own place (same process id), or `argv` itself for the duty cycle.
  std::vector<std::string> wrap(const std::vector<std::string>& argv) const;
  // The process whose tree the duty cycle stops and continues (the program, or the one it
  // restarted as); nothing to do for a cgroup, which its descendants join by themselves.
  void follow(pid_t root);
  // How the program is starved, for the test's output.
  const std::string& description() const { return description_; }

 private:
  explicit CpuStarvation(int percent);
  void duty_cycle();

  int percent_;
  std::filesystem::path cgroup_;
  std::string description_;
  std::atomic<pid_t> root_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread throttler_;
};

}  // namespace gui
