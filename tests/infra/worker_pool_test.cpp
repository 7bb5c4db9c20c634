#include "infra/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace {

TEST(WorkerPool, BlockedTasksDoNotHoldUpNewOnes) {
  // Each task waits for all the others to start; a pool with fewer threads than tasks would
  // never let this finish.
  constexpr int tasks = 16;
  std::latch all_started(tasks);
  std::atomic<int> done{0};
  {
    infra::WorkerPool pool;
    for (int i = 0; i < tasks; ++i)
      pool.post([&] {
        all_started.arrive_and_wait();
        ++done;
      });
  }
  EXPECT_EQ(done.load(), tasks);
}

TEST(WorkerPool, ReusesIdleThreadsAndDrainsOnDestruction) {
  std::atomic<int> done{0};
  std::size_t threads = 0;
  {
    infra::WorkerPool pool;
    for (int i = 0; i < 50; ++i) {
      std::latch finished(1);
      pool.post([&] {
        ++done;
        finished.count_down();
      });
      finished.wait();
    }
    // Work posted by a task while the pool winds down still runs.
    pool.post([&] { pool.post([&] { ++done; }); });
    threads = pool.thread_count();
  }
  EXPECT_EQ(done.load(), 51);
  // One task at a time: a finished thread is picked up again instead of a new one per task.
  EXPECT_LT(threads, 50u);
}

}  // namespace
