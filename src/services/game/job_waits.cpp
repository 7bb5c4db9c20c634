#include "services/game/job_waits.hpp"

#include "models/events.hpp"
#include "services/game/console.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"

namespace services::game::job_waits {
namespace {

std::string waiting_text(std::string_view awaited) { return "Ожидание: " + std::string(awaited); }

// The page's id of the calling thread's job, if it gave one; a watch is made on the job's own
// thread.
std::optional<std::string> page_job_id() {
  std::string id = runtime::current_job_id();
  if (id.empty()) return std::nullopt;
  return id;
}

void send_figure(app::EventSink& app, const std::string& version_id,
                 const std::optional<std::string>& job_id, std::optional<std::string> waiting) {
  models::events::DownloadProgressPayload figure;
  figure.version_id = version_id;
  figure.waiting = std::move(waiting);
  figure.job_id = job_id;
  try {
    runtime::downloads::emit_to(app)(figure);
  } catch (...) {
  }
}

std::optional<std::string> stopped_by_cancel() {
  if (!runtime::download_cancelled()) return std::nullopt;
  return std::string(runtime::downloads::CANCELLED_MESSAGE);
}

void send_job_waiting(app::EventSink& app, const std::string& job, const std::string& subject,
                      const std::optional<std::string>& job_id,
                      std::optional<std::string> waiting) {
  const models::events::JobWaitingPayload payload{job, subject, std::move(waiting), job_id};
  try {
    app.emit(payload.event_name, models::events::to_json(payload));
  } catch (...) {
  }
}

// "{tag} Ожидание: {awaited}" in the console; the download cancel ends the wait.
infra::file_lock::WaitWatch console_wait(app::EventSink& app, std::string_view tag) {
  infra::file_lock::WaitWatch watch;
  watch.began = [&app, tag = std::string(tag)](std::string_view awaited) {
    console::log_to_console(app, tag + " " + waiting_text(awaited));
  };
  watch.stop = stopped_by_cancel;
  return watch;
}

}  // namespace

infra::file_lock::WaitWatch install_wait(app::EventSink& app, std::string_view tag,
                                         std::string version_id) {
  const std::optional<std::string> job_id = page_job_id();
  infra::file_lock::WaitWatch watch = console_wait(app, tag);
  watch.began = [&app, said = std::move(watch.began), version_id,
                 job_id](std::string_view awaited) {
    said(awaited);
    send_figure(app, version_id, job_id, waiting_text(awaited));
  };
  watch.ended = [&app, version_id, job_id] { send_figure(app, version_id, job_id, std::nullopt); };
  return watch;
}

infra::file_lock::WaitWatch hold_wait(app::EventSink& app, std::string job, std::string subject) {
  const std::optional<std::string> job_id = page_job_id();
  infra::file_lock::WaitWatch watch;
  watch.began = [&app, job, subject, job_id](std::string_view awaited) {
    send_job_waiting(app, job, subject, job_id, waiting_text(awaited));
  };
  watch.ended = [&app, job, subject, job_id] {
    send_job_waiting(app, job, subject, job_id, std::nullopt);
  };
  watch.stop = stopped_by_cancel;
  return watch;
}

infra::file_lock::WaitWatch launch_wait(app::EventSink& app, std::string version_id) {
  return install_wait(app, "[Launch]", std::move(version_id));
}

infra::file_lock::WaitWatch java_reinstall_wait(app::EventSink& app) {
  return console_wait(app, "[Java]");
}

}  // namespace services::game::job_waits
