#include "commands/core_commands.hpp"

#include "app/mrpack_open.hpp"
#include "app/profile_launch.hpp"
#include "commands/launcher_logs.hpp"
#include "services/game/runtime/cancel.hpp"

namespace commands {
namespace {

json::Document text_or_null(std::optional<std::string> text) {
  if (!text) return nullptr;
  return std::move(*text);
}

Result take_pending_mrpack_open(const Args&, const Context& context) {
  return text_or_null(app::mrpack_open::take_pending_mrpack_open(context.pending_mrpack_open));
}

Result take_pending_profile_launch(const Args&, const Context& context) {
  return text_or_null(
      app::profile_launch::take_pending_profile_launch(context.pending_profile_launch));
}

// With `jobId`, the job of the page's button beside it alone; without, every running job.
Result cancel_download(const Args& args, const Context&) {
  namespace runtime = services::game::runtime;
  const auto job = TRY(args.optional<std::string>("jobId"));
  if (job)
    runtime::cancel_running_jobs_of(*job);
  else
    runtime::cancel_running_jobs();
  return nullptr;
}

// A command of the table that callers of older pages and the command tool's scripts may still
// send; the page no longer does. A cancel reaches only the jobs running when it came, each until
// it ends, so there is nothing to clear: a job begun later runs, and one still winding down after
// its cancel must not take up its downloads again.
Result reset_download_cancel(const Args&, const Context&) { return nullptr; }

Result get_launcher_logs(const Args&, const Context&) { return launcher_logs::get_launcher_logs(); }

Result get_launcher_logs_file(const Args&, const Context&) {
  return launcher_logs::get_launcher_logs_file();
}

}  // namespace

void register_core_commands(CommandTable& table) {
  table.add("take_pending_mrpack_open", Kind::sync, take_pending_mrpack_open);
  table.add("take_pending_profile_launch", Kind::sync, take_pending_profile_launch);
  table.add("get_launcher_logs", Kind::sync, get_launcher_logs);
  table.add("get_launcher_logs_file", Kind::sync, get_launcher_logs_file);
  table.add("cancel_download", Kind::sync, cancel_download);
  table.add("reset_download_cancel", Kind::sync, reset_download_cancel);
}

}  // namespace commands
