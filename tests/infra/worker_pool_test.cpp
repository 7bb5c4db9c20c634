#include "infra/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>

namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, BlockedTasksDoNotHoldUpNewOnes) {
  // Each task waits for all the others to start; a pool with fewer threads than tasks would
  // not let them all start.
  constexpr int tasks = 16;
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool all_started = false;
  {
    infra::WorkerPool pool;
    for (int i = 0; i < tasks; ++i)
      pool.post([&] {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        // Bounded, so a pool that falls short fails here instead of hanging.
        changed.wait_for(lock, 30s, [&] { return started == tasks; });
      });
    std::unique_lock lock(mutex);
    all_started = changed.wait_for(lock, 30s, [&] { return started == tasks; });
  }
  EXPECT_TRUE(all_started);
}

TEST(WorkerPool, ReusesAnIdleThreadInsteadOfStartingOne) {
  infra::WorkerPool pool;
  for (int i = 0; i < 20; ++i) {
    std::latch finished(1);
    pool.post([&] { finished.count_down(); });
    finished.wait();
    // The thread is back waiting before the next task comes.
    ASSERT_TRUE(pool.wait_for_idle(1, 10s));
  }
  EXPECT_EQ(pool.thread_count(), 1u);
}

// Signals when the thread it belongs to ends.
struct ThreadEndSignal {
  std::promise<void>* ended = nullptr;
  ~ThreadEndSignal() {
    if (ended) ended->set_value();
  }
};

TEST(WorkerPool, WorkPostedWhileThePoolWindsDownStillRuns) {
  std::promise<void> idle_thread_ended;
  std::atomic<int> done{0};
  {
    infra::WorkerPool pool;
    // This task holds its thread until the pool is winding down, then posts more work.
    std::latch holding(1);
    pool.post([&] {
      holding.count_down();
      idle_thread_ended.get_future().wait();
      pool.post([&] { ++done; });
    });
    holding.wait();
    // A second thread, idle until the destructor below lets it end: its end is the sign that
    // the pool is winding down.
    std::latch marked(1);
    pool.post([&] {
      thread_local ThreadEndSignal signal;
      signal.ended = &idle_thread_ended;
      marked.count_down();
    });
    marked.wait();
  }
  EXPECT_EQ(done.load(), 1);
}

}  // namespace
