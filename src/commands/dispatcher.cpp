#include "commands/dispatcher.hpp"

#include <exception>

#include "services/game/runtime/cancel.hpp"

namespace commands {
namespace {

namespace runtime = services::game::runtime;

// A handler that throws is a fault, but the page's call must still get its one answer.
Result run(const Command& command, const nlohmann::json& args, const Context& context) {
  try {
    return command.handler(Args(command.name, args), context);
  } catch (const std::exception& e) {
    return std::unexpected("command " + command.name + " failed: " + e.what());
  } catch (...) {
    return std::unexpected("command " + command.name + " failed");
  }
}

// The command run for its job, which has ended once the result is handed back: a cancel pressed
// after the answer reaches nothing of it.
Result run_as_job(const Command& command, const nlohmann::json& args, const Context& context,
                  runtime::DownloadJob job) {
  const runtime::WorkingFor working(job.ref());
  return run(command, args, context);
}

// The page's id of the job a call starts, which its button beside the job cancels it by: the
// `jobId` of any command's arguments, read here before the command's own (which ignore it).
std::string job_id_of(const nlohmann::json& args) {
  const auto id = args.find("jobId");
  return id != args.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

std::string not_found_message(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool Dispatcher::dispatch_command(Call call) const {
  const Command* command = table_.find(call.name);
  if (!command) return false;
  // Each command is a job of the user's, which the download cancel reaches while it runs. An
  // asynchronous one begins here, in the order of the calls, so that a cancel that comes after
  // it reaches it even before a worker has taken it up.
  runtime::DownloadJob job(job_id_of(call.args));
  if (command->kind == Kind::sync) {
    Result result = run_as_job(*command, call.args, context_, std::move(job));
    call.resolve(std::move(result));
    return true;
  }
  auto task = [command, context = context_, call = std::move(call),
               job = std::move(job)]() mutable {
    Result result = run_as_job(*command, call.args, context, std::move(job));
    call.resolve(std::move(result));
  };
  if (command->kind == Kind::in_order)
    in_order_.post(std::move(task));
  else
    pool_.post(std::move(task));
  return true;
}

}  // namespace commands
