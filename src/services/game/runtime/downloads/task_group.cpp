#include "services/game/runtime/downloads/task_group.hpp"

#include <algorithm>
#include <exception>

#include "infra/worker_pool.hpp"
#include "platform/heap_tuning.hpp"

namespace services::game::runtime::downloads {
namespace {

// What one download thread's buffers and names take: its connection's receive buffer and a
// file's write block (128 KiB each) and the strings around them. More stays resident unused in
// every thread's heap: a megabyte each added 2-3 MiB to an install's peak and saved no time.
constexpr std::size_t WORKER_HEAP = 384 * 1024;

// Starting a thread costs about half a millisecond here, and a phase of twelve downloads would
// pay it twelve times before its last download starts; kept threads pay it once per process.
infra::WorkerPool& download_threads() {
  static infra::WorkerPool pool;
  return pool;
}

void prepare_thread_heap() {
  thread_local bool prepared = false;
  if (prepared) return;
  platform::prefault_heap(WORKER_HEAP);
  prepared = true;
}

}  // namespace

bool wait_for_idle_download_threads(std::size_t n, std::chrono::milliseconds limit) {
  return download_threads().wait_for_idle(n, limit);
}

std::expected<void, std::string> task_outcome(std::expected<void, TaskFailure> finished,
                                              std::string_view abnormal_prefix) {
  if (finished) return {};
  if (finished.error().abnormal)
    return std::unexpected(std::string(abnormal_prefix) + finished.error().message);
  return std::unexpected(std::move(finished.error().message));
}

TaskGroup::TaskGroup(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

TaskGroup::~TaskGroup() {
  std::unique_lock lock(mutex_);
  queue_.clear();
  runners_gone_.wait(lock, [&] { return runners_ == 0; });
}

namespace {

struct StartsLater {
  template <class Queued>
  bool operator()(const Queued& a, const Queued& b) const {
    return a.size != b.size ? a.size < b.size : a.order > b.order;
  }
};

}  // namespace

void TaskGroup::enqueue(Task task, std::uint64_t size) {
  queue_.push_back(Queued{size, queued_so_far_++, std::move(task)});
  std::push_heap(queue_.begin(), queue_.end(), StartsLater{});
}

TaskGroup::Task TaskGroup::dequeue() {
  std::pop_heap(queue_.begin(), queue_.end(), StartsLater{});
  Task task = std::move(queue_.back().task);
  queue_.pop_back();
  return task;
}

void TaskGroup::spawn(Task task, std::uint64_t size) {
  add([&] { enqueue(std::move(task), size); });
}

void TaskGroup::spawn_all(std::vector<Task> tasks) {
  add([&] {
    for (Task& task : tasks) enqueue(std::move(task), 0);
  });
}

template <class Enqueue>
void TaskGroup::add(Enqueue enqueue_tasks) {
  std::size_t start = 0;
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    enqueue_tasks();
    // A runner between two tasks takes the next queued one itself; one more is started for
    // each task beyond those, up to the limit.
    while (runners_ < limit_ && runners_ - running_ < queue_.size()) {
      ++runners_;
      ++start;
    }
  }
  // Posted outside the lock: a thread being started must not hold up the runners at work.
  for (; start > 0; --start) download_threads().post([this] { run(); });
}

std::expected<void, TaskFailure> TaskGroup::wait() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return failure_ || (queue_.empty() && running_ == 0); });
  if (failure_) return std::unexpected(*failure_);
  return {};
}

void TaskGroup::run() {
  prepare_thread_heap();
  const WorkingFor working(job_);
  std::unique_lock lock(mutex_);
  while (!queue_.empty()) {
    Task task = dequeue();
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
    task = nullptr;  // what the task holds goes before the group can be seen finished

    lock.lock();
    --running_;
    if (failed && !failure_) {
      failure_ = std::move(failed);
      queue_.clear();
    }
    if (failure_ || (queue_.empty() && running_ == 0)) finished_.notify_all();
  }
  // Notified under the lock: the group may be destroyed as soon as the lock is free.
  --runners_;
  if (runners_ == 0) runners_gone_.notify_all();
}

}  // namespace services::game::runtime::downloads
