// quarnel-invoke: runs one command through the program's own dispatcher, headless, as the page
// would call it, or several side by side (--run, several_commands.hpp). Events go to standard
// error as JSON lines, the answer to standard output.
// Exit status: 0 answered, 1 failed (message on standard output), 2 timed out.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/pending_slot.hpp"
#include "commands/dispatcher.hpp"
#include "commands/registry.hpp"
#include "env/files.hpp"
#include "headless_app_handle.hpp"
#include "infra/worker_pool.hpp"
#include "invoke_options.hpp"
#include "lifecycle/setup.hpp"
#include "platform/diagnostics.hpp"
#include "platform/heap_tuning.hpp"
#include "services/game/runtime/env.hpp"
#include "several_commands.hpp"

namespace {

using quarnel_invoke::HeadlessAppHandle;

class AnswerBox {
 public:
  void set(commands::Result result) {
    {
      std::lock_guard guard(mutex_);
      result_ = std::move(result);
    }
    changed_.notify_all();
  }
  // The answer, or none when the deadline passes first.
  std::optional<commands::Result> wait(HeadlessAppHandle::Deadline deadline) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return result_.has_value(); };
    if (!deadline)
      changed_.wait(lock, ready);
    else if (!changed_.wait_until(lock, *deadline, ready))
      return std::nullopt;
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<commands::Result> result_;
};

// Leaves without joining: tasks the command started (a game's watcher, a LAN bridge) may still
// be running, and the tool's job ends with its answer.
[[noreturn]] void finish(int status, const std::string& stdout_line) {
  if (!stdout_line.empty()) std::fputs((stdout_line + "\n").c_str(), stdout);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

std::string seconds_text(std::chrono::milliseconds ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(ms.count()) / 1000.0);
  return buf;
}

// The one command: its answer printed as JSON, or its failure ends the tool.
template <class TimedOut>
void run_one(commands::Dispatcher& dispatcher, const std::string& name, nlohmann::json args,
             HeadlessAppHandle::Deadline deadline, quarnel_invoke::Secrets secrets,
             TimedOut& timed_out) {
  auto* box = new AnswerBox();
  // A thread of its own plays the program's main thread, so the time-out bounds a synchronous
  // command as well.
  std::thread([&dispatcher, box, name, args = std::move(args)]() mutable {
    commands::Call call{name, std::move(args),
                        [box](commands::Result r) { box->set(std::move(r)); }};
    if (!dispatcher.dispatch_command(std::move(call)))
      box->set(std::unexpected(commands::not_found_message(name)));
  }).detach();

  auto answer = box->wait(deadline);
  if (!answer) timed_out("the answer");
  if (!*answer) finish(1, answer->error());
  quarnel_invoke::mask_secrets(**answer, secrets);
  std::fputs((json::dump_compact(**answer) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  platform::keep_freed_heap_for_reuse();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto options = quarnel_invoke::parse_invoke_options(arguments);
  if (!options) finish(1, options.error());
  // As in the program, no diagnostic line shows a secret, unless they are asked for.
  if (options->secrets == quarnel_invoke::Secrets::masked)
    platform::diagnostics::route_standard_error();

  // The same environment as the program's start-up.
  env::load_entry_env();
  env::load_dotenv_files();
  services::game::runtime::env::load_project_env_for_runtime();

  HeadlessAppHandle::Deadline deadline;
  if (options->timeout) deadline = std::chrono::steady_clock::now() + *options->timeout;
  auto timed_out = [&](const char* what) {
    finish(2,
           "timed out after " + seconds_text(*options->timeout) + " seconds waiting for " + what);
  };

  // Everything below lives until the process ends; finish() never returns.
  auto* app = new HeadlessAppHandle(stderr, options->secrets);
  auto* pending_mrpack = new app::PendingMrpackOpen();
  auto* pending_profile = new app::PendingProfileLaunch();
  auto* pool = new infra::WorkerPool();
  auto* table = new commands::CommandTable(commands::build_command_table());
  auto* dispatcher = new commands::Dispatcher(
      *table,
      commands::Context{*app, *pending_mrpack, *pending_profile, lifecycle::desktop_sync(*app)},
      *pool);
  if (!options->cancels.empty()) {
    // Each cancel is run once, on the thread of the event that printed its text.
    auto* fired = new std::vector<std::atomic<bool>>(options->cancels.size());
    app->set_line_hook([dispatcher, fired, cancels = options->cancels](const std::string& line) {
      for (std::size_t i = 0; i < cancels.size(); ++i) {
        if (!line.contains(cancels[i].text) || (*fired)[i].exchange(true)) continue;
        nlohmann::json args = nlohmann::json::object();
        if (cancels[i].label) args["jobId"] = *cancels[i].label;
        dispatcher->dispatch_command(
            commands::Call{"cancel_download", std::move(args), [](commands::Result) {}});
      }
    });
  }

  if (!options->several.empty()) {
    const auto outcome =
        quarnel_invoke::run_several(*dispatcher, options->several, deadline, options->secrets);
    if (!outcome.all_answered) timed_out("the answers");
    if (!outcome.all_succeeded) finish(1, "");
  } else {
    run_one(*dispatcher, options->command, options->args, deadline, options->secrets, timed_out);
  }

  if (options->wait_event) {
    if (!app->wait_for_event(*options->wait_event, deadline))
      timed_out(("the event " + *options->wait_event).c_str());
  }
  if (auto code = app->exit_requested()) finish(*code, "");
  finish(0, "");
}
