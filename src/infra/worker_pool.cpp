#include "infra/worker_pool.hpp"

#include <system_error>

namespace infra {

WorkerPool::~WorkerPool() {
  // A task may post more work while the pool winds down; keep joining until no thread is left.
  for (;;) {
    std::vector<std::thread> joining;
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
      joining.swap(threads_);
    }
    wake_.notify_all();
    if (joining.empty()) return;
    for (auto& t : joining) t.join();
  }
}

void WorkerPool::post(Task task) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(task));
  // Every queued task beyond the idle threads gets a thread of its own.
  if (queue_.size() > idle_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to be had: a running one picks the task up later; with none at all the
      // task runs here so that it is never lost.
      if (threads_.empty()) {
        Task inline_task = std::move(queue_.back());
        queue_.pop_back();
        lock.unlock();
        inline_task();
      }
    }
  } else {
    lock.unlock();
    wake_.notify_one();
  }
}

std::size_t WorkerPool::thread_count() const {
  std::lock_guard guard(mutex_);
  return threads_.size();
}

bool WorkerPool::wait_for_idle(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return idle_changed_.wait_for(lock, limit, [&] { return idle_ >= n; });
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) return;
      ++idle_;
      idle_changed_.notify_all();
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      continue;
    }
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // release what the task holds before waiting for the next one
    lock.lock();
  }
}

}  // namespace infra
