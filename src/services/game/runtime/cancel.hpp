#pragma once
// The user's download cancel. It reaches the jobs running when it is pressed (a job: one command
// of the page and everything it runs, on whichever thread) and holds for each until it has
// ended; a job begun later is not cancelled by it, and nothing that begins clears it. Every
// download loop polls download_cancelled(), which answers for the job its thread works for, and
// every wait between attempts ends at once on it (sleep_unless_cancelled).
//
// A job may carry the id the page gave its command (`jobId`): the page's button beside one job
// cancels the running jobs of that id alone, and the job's own events name it.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace services::game::runtime {

struct JobState;
// A job as threads carry it; empty for no job.
using JobRef = std::shared_ptr<const JobState>;

// Whether the job this thread works for was cancelled; false on a thread that works for none.
bool download_cancelled();
// The flag download_cancelled() reads, for calls that poll a flag of their own (an HTTP
// request's cancel): the job's, or one that is never set. Valid while the thread works for it.
const std::atomic<bool>& download_cancel_flag();

// Sleeps for `duration`, or until the job this thread works for is cancelled, whichever comes
// first: a cancel pressed during a wait between attempts ends the wait at once.
void sleep_unless_cancelled(std::chrono::milliseconds duration);

// The user's cancel without a job named: every job running now is cancelled until it ends.
void cancel_running_jobs();
// The cancel of the page's button beside one job: the running jobs begun with `id` (every
// command of the page that carried it), and no other.
void cancel_running_jobs_of(std::string_view id);

// Blocks until no job is running, or `limit` has passed; true if none is.
bool wait_until_no_running_jobs(std::chrono::milliseconds limit);

// One job, begun when this is made unless the thread making it works for one already: inner
// work joins the job it runs within (and `id` is then the outer job's). A job ends when the one
// that began it goes. `id` is the page's id of the job, empty for none.
class DownloadJob {
 public:
  explicit DownloadJob(std::string id = {});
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
// The page's id of that job; empty when the thread works for none or the page gave none.
std::string current_job_id();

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
