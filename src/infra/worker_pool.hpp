#pragma once
// The worker threads that run asynchronous commands. Command handlers are blocking code (an
// installation waits for its downloads), so a fixed number of threads would let a few long
// commands hold up every other one; the pool therefore starts a thread whenever no idle one is
// waiting, and keeps finished threads for the next tasks.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace infra {

class WorkerPool {
 public:
  using Task = std::move_only_function<void()>;

  WorkerPool() = default;
  // Runs every task already posted to its end, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`; it starts at once on an idle thread or on a new one.
  void post(Task task);

  // Threads started so far (tests).
  std::size_t thread_count() const;
  // Blocks until at least `n` threads wait for work, or `limit` has passed; true if reached
  // (tests).
  bool wait_for_idle(std::size_t n, std::chrono::milliseconds limit) const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  mutable std::condition_variable idle_changed_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace infra
