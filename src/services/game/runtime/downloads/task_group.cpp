#include "services/game/runtime/downloads/task_group.hpp"

#include <algorithm>
#include <exception>

#include "platform/heap_tuning.hpp"

namespace services::game::runtime::downloads {

// What one download worker's buffers and names take: its connection's receive buffer, a file's
// write block and the strings around them.
constexpr std::size_t WORKER_HEAP = 1024 * 1024;

std::expected<void, std::string> task_outcome(std::expected<void, TaskFailure> finished,
                                              std::string_view abnormal_prefix) {
  if (finished) return {};
  if (finished.error().abnormal)
    return std::unexpected(std::string(abnormal_prefix) + finished.error().message);
  return std::unexpected(std::move(finished.error().message));
}

TaskGroup::TaskGroup(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

TaskGroup::~TaskGroup() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskGroup::spawn(Task task) {
  std::vector<Task> one;
  one.push_back(std::move(task));
  spawn_all(std::move(one));
}

void TaskGroup::spawn_all(std::vector<Task> tasks) {
  std::size_t wake = 0;
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    for (Task& task : tasks) {
      queue_.push_back(std::move(task));
      // Workers start as work arrives, never more than the limit.
      if (queue_.size() > idle_workers_ && workers_.size() < limit_)
        workers_.emplace_back([this] { work(); });
      else if (wake < idle_workers_)
        ++wake;
    }
  }
  for (; wake > 0; --wake) work_ready_.notify_one();
}

std::expected<void, TaskFailure> TaskGroup::wait() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return failure_ || (queue_.empty() && running_ == 0); });
  if (failure_) return std::unexpected(*failure_);
  return {};
}

void TaskGroup::work() {
  platform::prefault_heap(WORKER_HEAP);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    --idle_workers_;
    if (closing_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();

    std::optional<TaskFailure> failed;
    try {
      if (auto result = task(); !result) failed = TaskFailure{std::move(result.error()), false};
    } catch (const std::exception& e) {
      failed = TaskFailure{e.what(), true};
    } catch (...) {
      failed = TaskFailure{"unknown error", true};
    }

    lock.lock();
    --running_;
    if (failed && !failure_) {
      failure_ = std::move(failed);
      queue_.clear();
    }
    if (failure_ || (queue_.empty() && running_ == 0)) finished_.notify_all();
  }
}

}  // namespace services::game::runtime::downloads
