#pragma once
// Child processes of the window tests: started with an explicit environment, waited for, and
// ended by their own process id only.
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

class ChildProcess {
 public:
  // Starts `argv` with this process's environment changed by `env` (an empty value removes the
  // variable); stdout and stderr go to `log_file` when given.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& log_file = "");
  // A process this one did not start but may wait for: a descendant that was re-parented to it
  // as its subreaper.
  static std::unique_ptr<ChildProcess> adopt(pid_t pid);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Blocks until the process ends; its exit status (128 + signal when killed).
  int wait();
  void terminate();

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs to the end and answers the exit status.
int run_to_end(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();

}  // namespace gui
