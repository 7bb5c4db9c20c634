#include "services/game/runtime/cancel.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace services::game::runtime {

struct JobState {
  std::atomic<bool> cancelled{false};
};

namespace {

// The jobs begun and not yet ended: the ones a cancel pressed now reaches.
struct RunningJobs {
  std::mutex mutex;
  std::vector<JobState*> jobs;
};

RunningJobs& running_jobs() {
  static RunningJobs running;
  return running;
}

thread_local JobRef current;

}  // namespace

bool download_cancelled() { return current && current->cancelled.load(); }

const std::atomic<bool>& download_cancel_flag() {
  static const std::atomic<bool> never{false};
  return current ? current->cancelled : never;
}

void cancel_running_jobs() {
  RunningJobs& running = running_jobs();
  std::lock_guard guard(running.mutex);
  for (JobState* job : running.jobs) job->cancelled.store(true);
}

DownloadJob::DownloadJob() {
  if (current) {
    job_ = current;
    return;
  }
  auto job = std::make_shared<JobState>();
  RunningJobs& running = running_jobs();
  {
    std::lock_guard guard(running.mutex);
    running.jobs.push_back(job.get());
  }
  job_ = std::move(job);
  began_ = true;
}

DownloadJob::~DownloadJob() {
  if (!began_) return;
  RunningJobs& running = running_jobs();
  std::lock_guard guard(running.mutex);
  std::erase(running.jobs, job_.get());
}

DownloadJob::DownloadJob(DownloadJob&& other) noexcept
    : job_(std::move(other.job_)), began_(std::exchange(other.began_, false)) {}

JobRef current_job() { return current; }

WorkingFor::WorkingFor(JobRef job) : before_(std::exchange(current, std::move(job))) {}

WorkingFor::~WorkingFor() { current = std::move(before_); }

}  // namespace services::game::runtime
