/*
 * Runs one io_context on a thread of its own, created by the first event_loop() call, and keeps a
 * locked count of live TaskGuards for other threads to wait on.
 */
#include "services/game/runtime/lan_bridge/event_loop.hpp"

#include <asio/executor_work_guard.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace services::game::runtime::lan_bridge {
namespace {

struct Loop {
  asio::io_context io{1};
  // Without this, run() would return once no work was pending and tasks spawned later would never
  // run.
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{io.get_executor()};
  // Declared last, so the thread starts after io and its work guard exist.
  std::thread thread{[this] { io.run(); }};

  ~Loop() {
    io.stop();
    thread.join();
  }
};

struct Tasks {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
};

Tasks& tasks() {
  static Tasks t;
  return t;
}

}  // namespace

asio::io_context& event_loop() {
  static Loop loop;
  return loop.io;
}

TaskGuard::TaskGuard() {
  std::lock_guard guard(tasks().mutex);
  ++tasks().running;
}

TaskGuard::~TaskGuard() {
  std::lock_guard guard(tasks().mutex);
  --tasks().running;
  tasks().ended.notify_all();
}

// Not for the loop's own thread: blocking it would keep the counted tasks from ending.
void wait_until_no_task_runs() {
  std::unique_lock lock(tasks().mutex);
  tasks().ended.wait(lock, [] { return tasks().running == 0; });
}

}  // namespace services::game::runtime::lan_bridge
