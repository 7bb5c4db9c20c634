#pragma once
// Child processes of the window tests: started with an explicit environment, waited for within a
// bound, and ended by their own process id only. A child dies with the test process too (its
// parent-death signal), so a crashed test leaves no display, program or driver running beside the
// next one.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gui {

class ChildProcess {
 public:
  // Starts `argv` with this process's environment changed by `env` (an empty value removes the
  // variable); stdout and stderr go to `log_file` when given. Of this process's descriptors the
  // child keeps only `inherited` (when given): a test's sockets and files held open by a program
  // would outlive the test's own close. Throws when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& log_file = "", int inherited = -1);
  // Starts `argv` as the constructor does, traced by this thread with ptrace and stopped once its
  // program is loaded, before it has run anything.
  static std::unique_ptr<ChildProcess> start_traced(const std::vector<std::string>& argv,
                                                    const std::map<std::string, std::string>& env,
                                                    const std::string& log_file);
  // A process this one did not start but may wait for: a descendant that was re-parented to it
  // as its subreaper.
  static std::unique_ptr<ChildProcess> adopt(pid_t pid, std::string name);
  // Stops a process still running (see stop).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // For a process start_traced made: runs it until the system call `number` has returned on its
  // first thread with `ready()` holding, calls `there()` while it waits there, and lets it go on
  // untraced. False when it ended first.
  bool run_until_call(long number, const std::function<bool()>& ready,
                      const std::function<void()>& there);
  bool running();
  // The exit status (128 + signal when killed) once the process has ended, waiting at most
  // `limit`; nothing while it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // The same, but a process still running after `limit` is a failure: throws naming it.
  int wait(std::chrono::milliseconds limit = std::chrono::minutes(2));
  // Whether the process that ended was killed by a signal, rather than ending through its own
  // exit (which may give the same status).
  bool killed() const { return killed_; }
  // Asks the process to end (SIGTERM) and kills it when it has not ended within `grace`; its exit
  // status.
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(15));

 private:
  enum class Traced : bool { no, yes };
  ChildProcess() = default;
  void start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& log_file, int inherited, Traced traced);
  void record(int wait_status);
  pid_t pid_ = -1;
  std::string name_;
  std::optional<int> status_;
  bool killed_ = false;
};

// A flag that is set when the process `pid` ends, by a thread that waits for it (on the
// process's pidfd, without reaping it) while this lives: for a request that must be given up
// once the process has gone.
class EndedFlag {
 public:
  explicit EndedFlag(pid_t pid);
  ~EndedFlag();
  EndedFlag(const EndedFlag&) = delete;
  EndedFlag& operator=(const EndedFlag&) = delete;

  const std::atomic<bool>& flag() const { return ended_; }

 private:
  std::atomic<bool> ended_{false};
  int process_ = -1;  // the pidfd
  int stop_ = -1;     // an eventfd that ends the wait
  std::thread watcher_;
};

}  // namespace gui
