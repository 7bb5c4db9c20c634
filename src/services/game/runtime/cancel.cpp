/*
 * Tracks which downloads are running and carries a cancel to the threads working for them. Making
 * a job registers it, but a thread works for it only while a WorkingFor holds its reference in the
 * thread's own slot; polls and waits read that slot. A cancel walks the registry and sets each
 * job's flag, which is never reset. The registry's mutex is taken before a job's own, an order
 * that new code must keep to avoid a deadlock.
 */
#include "services/game/runtime/cancel.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace services::game::runtime {

struct JobState {
  explicit JobState(std::string job_id) : id(std::move(job_id)) {}

  const std::string id;
  std::atomic<bool> cancelled{false};
  // Wakes the job's waits between attempts when it is cancelled.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
};

namespace {

// The jobs begun and not yet ended: the ones a cancel pressed now reaches.
struct RunningJobs {
  std::mutex mutex;
  std::condition_variable ended;
  // Plain pointers, valid because the DownloadJob that began a job owns a reference and takes the
  // pointer out under the mutex before letting go.
  std::vector<JobState*> jobs;
};

RunningJobs& running_jobs() {
  static RunningJobs running;
  return running;
}

thread_local JobRef current;

void cancel(JobState& job) {
  {
    // The flag is set under the mutex that the waits use. Otherwise a cancel could fall between a
    // wait's check of the flag and its sleep, and the wake-up would be missed.
    std::lock_guard guard(job.mutex);
    job.cancelled.store(true);
  }
  job.changed.notify_all();
}

}  // namespace

bool download_cancelled() { return current && current->cancelled.load(); }

const std::atomic<bool>& download_cancel_flag() {
  static const std::atomic<bool> never{false};
  return current ? current->cancelled : never;
}

void sleep_unless_cancelled(std::chrono::milliseconds duration) {
  if (!current) {
    std::this_thread::sleep_for(duration);
    return;
  }
  std::unique_lock lock(current->mutex);
  // The flag is checked before sleeping as well, so a job already cancelled does not wait at all,
  // and a spurious wake-up goes back to waiting.
  current->changed.wait_for(lock, duration, [] { return current->cancelled.load(); });
}

void cancel_running_jobs() {
  RunningJobs& running = running_jobs();
  std::lock_guard guard(running.mutex);
  for (JobState* job : running.jobs) cancel(*job);
}

void cancel_running_jobs_of(std::string_view id) {
  // The empty id names no job: it is what every job the page gave no id has.
  if (id.empty()) return;
  RunningJobs& running = running_jobs();
  std::lock_guard guard(running.mutex);
  for (JobState* job : running.jobs)
    if (job->id == id) cancel(*job);
}

bool wait_until_no_running_jobs(std::chrono::milliseconds limit) {
  RunningJobs& running = running_jobs();
  std::unique_lock lock(running.mutex);
  return running.ended.wait_for(lock, limit, [&] { return running.jobs.empty(); });
}

DownloadJob::DownloadJob(std::string id) {
  // A joined job is not registered a second time, and its end is left to the object that began it.
  if (current) {
    job_ = current;
    return;
  }
  auto job = std::make_shared<JobState>(std::move(id));
  RunningJobs& running = running_jobs();
  {
    std::lock_guard guard(running.mutex);
    running.jobs.push_back(job.get());
  }
  job_ = std::move(job);
  began_ = true;
}

DownloadJob::~DownloadJob() {
  // Objects that joined a job or were moved from end nothing.
  if (!began_) return;
  RunningJobs& running = running_jobs();
  std::lock_guard guard(running.mutex);
  std::erase(running.jobs, job_.get());
  running.ended.notify_all();
}

// The duty to end the job moves along with it, so the job leaves the registry once.
DownloadJob::DownloadJob(DownloadJob&& other) noexcept
    : job_(std::move(other.job_)), began_(std::exchange(other.began_, false)) {}

JobRef current_job() { return current; }

std::string current_job_id() { return current ? current->id : std::string(); }

WorkingFor::WorkingFor(JobRef job) : before_(std::exchange(current, std::move(job))) {}

// Restores what the constructor set aside, so nested objects must go in reverse order of their
// making, on the same thread.
WorkingFor::~WorkingFor() { current = std::move(before_); }

}  // namespace services::game::runtime
