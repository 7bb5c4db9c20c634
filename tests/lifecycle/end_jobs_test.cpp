/*
 * Checks that ending the running jobs cancels them and waits for them, but no longer than the
 * limit given. Each test runs a job on its own thread and uses a latch to be sure the job is
 * registered before the end begins. The running jobs are shared by the process, so each test
 * finishes by checking that none is left.
 */
#include "lifecycle/end_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "fakes/command_job.hpp"
#include "services/game/runtime/cancel.hpp"

namespace {

namespace runtime = services::game::runtime;
using namespace std::chrono_literals;

TEST(EndRunningJobs, CancelsAJobStillRunningAndWaitsForItsCleanUp) {
  std::atomic<bool> cleaned_up{false};
  std::latch started(1);
  std::thread job([&] {
    const fakes::CommandJob command;
    started.count_down();
    // A copy between two chunks: it looks at its cancel, then takes away what it made.
    runtime::sleep_unless_cancelled(60s);
    if (!runtime::download_cancelled()) return;
    // Makes the clean-up slow enough that an end which only sent the cancel would return before
    // the flag is set.
    std::this_thread::sleep_for(100ms);
    cleaned_up = true;
  });
  started.wait();
  const auto begun = std::chrono::steady_clock::now();
  lifecycle::end_running_jobs(30s);
  EXPECT_TRUE(cleaned_up) << "the end waits for the job's clean-up";
  // The job would sleep for 60s, twice the limit, so a quick return shows that the cancel cut the
  // sleep short.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 30s) << "the cancel reached the job";
  job.join();
  EXPECT_TRUE(runtime::wait_until_no_running_jobs(0ms));
}

TEST(EndRunningJobs, AJobThatDoesNotEndIsLeftAtTheLimit) {
  std::latch release(1);
  std::latch started(1);
  std::thread job([&] {
    const fakes::CommandJob command;
    started.count_down();
    release.wait();  // looks at no cancel
  });
  started.wait();
  lifecycle::end_running_jobs(100ms);
  // A wait of 0ms only asks whether a job is still running.
  EXPECT_FALSE(runtime::wait_until_no_running_jobs(0ms));
  // The job waits on this latch, so joining before the release would hang.
  release.count_down();
  job.join();
  EXPECT_TRUE(runtime::wait_until_no_running_jobs(5s));
}

}  // namespace
