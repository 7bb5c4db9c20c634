/*
 * Queues tasks and keeps at most one drain on the pool. The drain clears `running` under the same
 * lock that showed it an empty queue, so a task posted meanwhile is either taken by it or starts a
 * new drain.
 */
#include "infra/serial_lane.hpp"

namespace infra {

void SerialLane::post(WorkerPool::Task task) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(task));
    if (state_->running) return;
    state_->running = true;
  }
  pool_.post([state = state_] { drain(state); });
}

void SerialLane::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    WorkerPool::Task task;
    {
      const std::lock_guard lock(state->mutex);
      if (state->queue.empty()) {
        state->running = false;
        return;
      }
      task = std::move(state->queue.front());
      state->queue.pop_front();
    }
    // Run without the lock, so a task may itself post to the lane.
    task();
  }
}

}  // namespace infra
