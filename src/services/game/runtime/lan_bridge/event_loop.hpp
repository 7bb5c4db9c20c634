#pragma once
// The event loop that every bridge task runs on: one thread, started on first use. With one
// thread, a task's sockets and timers need no locks, and the events of a session leave in the
// order the task made them. Commands call in from worker threads through posts and the locks
// of the table, queues and watched values.
#include <asio/io_context.hpp>
#include <cstddef>

namespace services::game::runtime::lan_bridge {

asio::io_context& event_loop();

// Counts running tasks so that a reset can wait until none is left.
class TaskGuard {
 public:
  TaskGuard();
  ~TaskGuard();
  TaskGuard(const TaskGuard&) = delete;
  TaskGuard& operator=(const TaskGuard&) = delete;
};

// Blocks until every task that holds a TaskGuard has ended.
void wait_until_no_task_runs();

}  // namespace services::game::runtime::lan_bridge
