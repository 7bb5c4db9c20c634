#pragma once
// The test's thread works for a job of its own while this lives, as the worker of a page's
// command does: the user's cancel (cancel_running_jobs) reaches what it runs until it goes.
#include "services/game/runtime/cancel.hpp"

namespace fakes {

class CommandJob {
 public:
  CommandJob() = default;
  CommandJob(const CommandJob&) = delete;
  CommandJob& operator=(const CommandJob&) = delete;

 private:
  services::game::runtime::DownloadJob job_;
  services::game::runtime::WorkingFor working_{job_.ref()};
};

}  // namespace fakes
