#pragma once
// Runs many download tasks at most `limit` at a time and reports the first failure in the order
// tasks finish. Once a task has failed, tasks not yet started are dropped; the ones running go
// on to their end (a cancelled download ends at its next chunk), and the group waits for them
// when it is destroyed, so nothing they borrow goes away under them. Tasks run on download
// threads that the process keeps: the next group, and the next installation, find them started.
// They work for the job the group was made in, so the job's cancel reaches them.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/runtime/cancel.hpp"

namespace services::game::runtime::downloads {

struct TaskFailure {
  std::string message;
  // The task threw instead of returning a message; the caller words its own text around it.
  bool abnormal = false;
};

// Blocks until at least `n` of the kept download threads wait for work, or `limit` has passed;
// true if reached (tests).
bool wait_for_idle_download_threads(std::size_t n, std::chrono::milliseconds limit);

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

  // `size` orders the queue: of the tasks waiting for a free place, the largest starts first
  // (in spawning order among equals), so a large download does not end a phase alone.
  void spawn(Task task, std::uint64_t size = 0);
  // The same for many tasks under one lock: a loop that queues thousands of small downloads
  // does not contend with the workers for every one of them.
  void spawn_all(std::vector<Task> tasks);
  // Blocks until every task spawned so far has succeeded, or until the first failure.
  std::expected<void, TaskFailure> wait();

 private:
  // One runner takes queued tasks one after another on a kept thread, and gives the thread back
  // when the queue is empty.
  void run();

  const std::size_t limit_;
  const JobRef job_ = current_job();
  std::mutex mutex_;
  std::condition_variable finished_;
  std::condition_variable runners_gone_;
  struct Queued {
    std::uint64_t size;
    std::uint64_t order;
    Task task;
  };
  void enqueue(Task task, std::uint64_t size);
  Task dequeue();
  // Queues what `enqueue_tasks` adds (unless a task has failed) and starts the runners it needs.
  template <class Enqueue>
  void add(Enqueue enqueue_tasks);

  std::vector<Queued> queue_;  // a heap, the next task on top
  std::uint64_t queued_so_far_ = 0;
  std::size_t runners_ = 0;
  std::size_t running_ = 0;
  std::optional<TaskFailure> failure_;
};

}  // namespace services::game::runtime::downloads
