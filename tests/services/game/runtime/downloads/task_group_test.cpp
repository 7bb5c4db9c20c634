#include "services/game/runtime/downloads/task_group.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fakes/command_job.hpp"
#include "fakes/fake_server.hpp"
#include "infra/http.hpp"

namespace {

namespace dl = services::game::runtime::downloads;
using namespace std::chrono_literals;

TEST(TaskGroup, RunsAtMostTheLimitAtOnceTaskByTaskOrInBatches) {
  const std::size_t limit = 4;
  // Batches smaller and larger than the limit, then single tasks: 20 in all either way.
  for (const std::vector<std::size_t>& batches :
       {std::vector<std::size_t>(20, 0), std::vector<std::size_t>{3, 9, 1, 0, 0, 5}}) {
    fakes::FakeServer server;
    // The requests wait until `limit` have been answered together: a group that ran fewer at a
    // time would show a lower peak, one that ran more a higher one.
    server.on("GET", "/file", [&](const fakes::RecordedRequest&) {
      server.wait_for_peak_in_flight(limit, 10s);
      return fakes::Reply::ok("data");
    });
    infra::http::Client client = infra::http::http_client();
    std::atomic<int> done{0};
    const auto task = [&]() -> std::expected<void, std::string> {
      auto r = client.get(server.url("/file"), infra::body_bounds::Whole::document);
      if (!r) return std::unexpected(r.error());
      ++done;
      return {};
    };
    {
      dl::TaskGroup group(limit);
      for (std::size_t size : batches) {
        if (size == 0) {
          group.spawn(task);
          continue;
        }
        group.spawn_all(std::vector<dl::TaskGroup::Task>(size, task));
      }
      ASSERT_TRUE(group.wait());
    }
    EXPECT_EQ(done.load(), 20);
    EXPECT_EQ(server.peak_in_flight(), limit);
  }
}

TEST(TaskGroup, FirstFailureEndsTheWaitAndDropsTasksNotStarted) {
  std::atomic<int> started{0};
  std::expected<void, dl::TaskFailure> result;
  {
    dl::TaskGroup group(1);
    group.spawn(
        []() -> std::expected<void, std::string> { return std::unexpected("HTTP 403 Forbidden"); });
    for (int i = 0; i < 10; ++i)
      group.spawn([&]() -> std::expected<void, std::string> {
        ++started;
        return {};
      });
    result = group.wait();
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "HTTP 403 Forbidden");
  EXPECT_FALSE(result.error().abnormal);
  EXPECT_EQ(started.load(), 0);
}

TEST(TaskGroup, ThrowingTaskIsAnAbnormalEnd) {
  dl::TaskGroup group(2);
  group.spawn([]() -> std::expected<void, std::string> { throw std::runtime_error("boom"); });
  auto r = group.wait();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "boom");
  EXPECT_TRUE(r.error().abnormal);
}

TEST(TaskGroup, OutcomePrefixesOnlyAThrownTasksText) {
  EXPECT_TRUE(dl::task_outcome({}, "Ошибка задачи: "));
  EXPECT_EQ(dl::task_outcome(std::unexpected(dl::TaskFailure{"HTTP 403 Forbidden", false}),
                             "Ошибка задачи: ")
                .error(),
            "HTTP 403 Forbidden");
  EXPECT_EQ(
      dl::task_outcome(std::unexpected(dl::TaskFailure{"boom", true}), "Ошибка задачи: ").error(),
      "Ошибка задачи: boom");
}

// Kernel thread ids, which a new thread does not inherit from a joined one, unlike pthread ids.
std::set<pid_t> threads_of_a_full_group(std::size_t limit) {
  std::mutex mutex;
  std::set<pid_t> threads;
  std::latch all_running(static_cast<std::ptrdiff_t>(limit));
  dl::TaskGroup group(limit);
  for (std::size_t i = 0; i < limit; ++i)
    group.spawn([&]() -> std::expected<void, std::string> {
      {
        std::lock_guard guard(mutex);
        threads.insert(::gettid());
      }
      all_running.arrive_and_wait();
      return {};
    });
  EXPECT_TRUE(group.wait());
  return threads;
}

std::set<pid_t> live_threads() {
  std::set<pid_t> threads;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    threads.insert(std::stoi(entry.path().filename().string()));
  return threads;
}

TEST(TaskGroup, ALaterGroupRunsOnThreadsThatWereAlreadyThere) {
  ASSERT_EQ(threads_of_a_full_group(6).size(), 6u);
  // A thread is back among the waiting ones a moment after its last task; an installation's
  // next phase starts many milliseconds later (its asset index is fetched first).
  ASSERT_TRUE(dl::wait_for_idle_download_threads(6, 10s));
  const std::set<pid_t> before = live_threads();
  const std::set<pid_t> second = threads_of_a_full_group(6);
  ASSERT_EQ(second.size(), 6u);
  for (pid_t thread : second) EXPECT_TRUE(before.contains(thread)) << "new thread " << thread;
}

TEST(TaskGroup, WaitingTasksStartLargestFirstThenInSpawningOrder) {
  std::atomic<bool> release{false};
  std::mutex mutex;
  std::vector<std::string> started;
  dl::TaskGroup group(1);
  // The one place is held until every other task waits for it.
  group.spawn([&]() -> std::expected<void, std::string> {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
  });
  const std::pair<const char*, std::uint64_t> tasks[] = {
      {"small", 5}, {"large", 50}, {"middle", 10}, {"large again", 50}, {"unsized", 0}};
  for (const auto& [name, size] : tasks)
    group.spawn(
        [&, name]() -> std::expected<void, std::string> {
          std::lock_guard guard(mutex);
          started.emplace_back(name);
          return {};
        },
        size);
  release = true;
  ASSERT_TRUE(group.wait());
  EXPECT_EQ(started,
            (std::vector<std::string>{"large", "large again", "middle", "small", "unsized"}));
}

// Tasks work for the job the group was made in, on whichever kept thread runs them: the job's
// cancel reaches them, and the thread, given back, works for no job in the next group.
TEST(TaskGroup, TasksWorkForTheJobTheGroupWasMadeIn) {
  const auto cancels_seen = [](std::size_t tasks) {
    std::mutex mutex;
    std::size_t seen = 0;
    dl::TaskGroup group(2);
    for (std::size_t i = 0; i < tasks; ++i)
      group.spawn([&]() -> std::expected<void, std::string> {
        const bool cancelled = services::game::runtime::download_cancelled();
        std::lock_guard guard(mutex);
        seen += cancelled ? 1 : 0;
        return {};
      });
    EXPECT_TRUE(group.wait());
    return seen;
  };
  {
    const fakes::CommandJob job;
    services::game::runtime::cancel_running_jobs();
    EXPECT_EQ(cancels_seen(6), 6u);
  }
  EXPECT_EQ(cancels_seen(6), 0u);
}

TEST(TaskGroup, EmptyGroupSucceeds) {
  dl::TaskGroup group(12);
  EXPECT_TRUE(group.wait());
}

}  // namespace
