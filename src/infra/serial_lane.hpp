#pragma once
// Tasks run on a worker pool one after another, in the order they were posted: off the caller's
// thread, yet never two at once and never a later one before an earlier one.
#include <deque>
#include <memory>
#include <mutex>

#include "infra/worker_pool.hpp"

namespace infra {

class SerialLane {
 public:
  // `pool` outlives the lane and every task posted to it.
  explicit SerialLane(WorkerPool& pool) : pool_(pool), state_(std::make_shared<State>()) {}

  void post(WorkerPool::Task task);

 private:
  struct State {
    std::mutex mutex;
    std::deque<WorkerPool::Task> queue;
    bool running = false;
  };
  static void drain(const std::shared_ptr<State>& state);

  WorkerPool& pool_;
  std::shared_ptr<State> state_;
};

}  // namespace infra
