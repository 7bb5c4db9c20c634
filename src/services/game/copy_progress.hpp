#pragma once
// The meter of a long copy that a job of the page runs: its figures go to the page as
// "copy-progress" events naming the job, and the job's cancel (the download cancel of its id)
// ends the copy.
#include <string>

#include "app/event_sink.hpp"
#include "infra/copy_meter.hpp"

namespace services::game::copy_progress {

// For the calling thread's job; the events and the cancel are looked at on that thread.
infra::CopyMeter job_meter(app::EventSink& events, std::string job, std::string subject);

}  // namespace services::game::copy_progress
