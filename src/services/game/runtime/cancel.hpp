#pragma once
// The user's download cancel. It reaches the jobs running when it is pressed (a job: one command
// of the page and everything it runs, on whichever thread) and holds for each until it has
// ended; a job begun later is not cancelled by it, and nothing that begins clears it. Every
// download loop polls download_cancelled(), which answers for the job its thread works for.
#include <atomic>
#include <memory>

namespace services::game::runtime {

struct JobState;
// A job as threads carry it; empty for no job.
using JobRef = std::shared_ptr<const JobState>;

// Whether the job this thread works for was cancelled; false on a thread that works for none.
bool download_cancelled();
// The flag download_cancelled() reads, for calls that poll a flag of their own (an HTTP
// request's cancel): the job's, or one that is never set. Valid while the thread works for it.
const std::atomic<bool>& download_cancel_flag();

// The user's cancel: every job running now is cancelled until it ends.
void cancel_running_jobs();

// One job, begun when this is made unless the thread making it works for one already: inner
// work joins the job it runs within. A job ends when the one that began it goes.
class DownloadJob {
 public:
  DownloadJob();
  ~DownloadJob();
  DownloadJob(DownloadJob&& other) noexcept;
  DownloadJob& operator=(DownloadJob&&) = delete;
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  const JobRef& ref() const { return job_; }

 private:
  JobRef job_;
  bool began_ = false;
};

// The job the calling thread works for, to be carried to the threads that work for it too.
JobRef current_job();

// While it lives, the calling thread works for `job` (empty: for none); then for what it did
// before.
class WorkingFor {
 public:
  explicit WorkingFor(JobRef job);
  ~WorkingFor();
  WorkingFor(const WorkingFor&) = delete;
  WorkingFor& operator=(const WorkingFor&) = delete;

 private:
  JobRef before_;
};

}  // namespace services::game::runtime
