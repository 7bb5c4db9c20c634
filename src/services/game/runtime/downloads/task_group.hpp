#pragma once
// Runs many download tasks at most `limit` at a time and reports the first failure in the order
// tasks finish. Once a task has failed, tasks not yet started are dropped; the ones running go
// on to their end (a cancelled download ends at its next chunk), and the group waits for them
// when it is destroyed, so nothing they borrow goes away under them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace services::game::runtime::downloads {

struct TaskFailure {
  std::string message;
  // The task threw instead of returning a message; the caller words its own text around it.
  bool abnormal = false;
};

// The outcome of wait() as one message; the text of a task that threw follows `abnormal_prefix`.
std::expected<void, std::string> task_outcome(std::expected<void, TaskFailure> finished,
                                              std::string_view abnormal_prefix);

class TaskGroup {
 public:
  using Task = std::function<std::expected<void, std::string>()>;

  explicit TaskGroup(std::size_t limit);
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void spawn(Task task);
  // The same for many tasks under one lock: a loop that queues thousands of small downloads
  // does not contend with the workers for every one of them.
  void spawn_all(std::vector<Task> tasks);
  // Blocks until every task spawned so far has succeeded, or until the first failure.
  std::expected<void, TaskFailure> wait();

 private:
  void work();

  const std::size_t limit_;
  std::mutex mutex_;
  // Workers wait for work, the caller of wait() for the end: apart, so a new task wakes one
  // worker and a finished one wakes nobody until the group is done.
  std::condition_variable work_ready_;
  std::condition_variable finished_;
  std::deque<Task> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_workers_ = 0;
  std::size_t running_ = 0;
  std::optional<TaskFailure> failure_;
  bool closing_ = false;
};

}  // namespace services::game::runtime::downloads
