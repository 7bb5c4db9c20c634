/*
 * Ends the running jobs in steps: a check without waiting, a cancel, then a bounded wait whose
 * failure is only printed.
 */
#include "lifecycle/end_jobs.hpp"

#include <cstdio>

#include "services/game/runtime/cancel.hpp"

namespace lifecycle {

void end_running_jobs(std::chrono::milliseconds limit) {
  namespace runtime = services::game::runtime;
  // With a zero limit this only asks, so an idle exit cancels and prints nothing.
  if (runtime::wait_until_no_running_jobs(std::chrono::milliseconds(0))) return;
  runtime::cancel_running_jobs();
  std::fprintf(stderr, "[Quarnel] exit: stopping the jobs still running\n");
  if (!runtime::wait_until_no_running_jobs(limit))
    std::fprintf(
        stderr, "[Quarnel] exit: jobs still running after %lld s are cut short\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
}

}  // namespace lifecycle
