/*
 * Builds a copy meter from two callbacks, one that turns its counts into a progress event and one
 * that asks whether the job was cancelled.
 */
#include "services/game/copy_progress.hpp"

#include "models/events.hpp"
#include "services/game/runtime/cancel.hpp"

namespace services::game::copy_progress {

infra::CopyMeter job_meter(app::EventSink& events, std::string job, std::string subject) {
  // Read once, here, and stored in the callback; an empty id becomes no id in the payload.
  std::string id = runtime::current_job_id();
  std::optional<std::string> job_id = id.empty() ? std::nullopt : std::optional(std::move(id));
  // The sink is held by reference and must outlive the meter; the strings belong to the callback.
  auto report = [&events, job = std::move(job), subject = std::move(subject), job_id](
                    const infra::CopyCount& done, const infra::CopyCount& total) {
    const models::events::CopyProgressPayload payload{.job = job,
                                                      .subject = subject,
                                                      .bytes_done = done.bytes,
                                                      .bytes_total = total.bytes,
                                                      .files_done = done.files,
                                                      .files_total = total.files,
                                                      .job_id = job_id};
    events.emit(payload.event_name, models::events::to_json(payload));
  };
  return infra::CopyMeter(std::move(report), [] { return runtime::download_cancelled(); });
}

}  // namespace services::game::copy_progress
