/*
 * Starts one detached thread per command and waits until the answers are all counted or the
 * deadline passes. Each answer goes through the same callback, which prints its line and updates
 * the shared Answers under its mutex.
 */
#include "several_commands.hpp"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace quarnel_invoke {
namespace {

// The answers printed so far; lives until the process ends, as the threads that answer may.
struct Answers {
  // Guards the fields below and also the printing, so lines from different threads do not mix.
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t answered = 0;
  bool all_succeeded = true;
};

std::string answer_line(const std::string& label, commands::Result result, Secrets secrets) {
  json::Document line = json::Document::object();
  line["label"] = label;
  line["ok"] = result.has_value();
  if (result) {
    mask_secrets(*result, secrets);
    line["value"] = std::move(*result);
  } else {
    line["error"] = result.error();
  }
  return json::dump_compact(line);
}

}  // namespace

SeveralOutcome run_several(const commands::Dispatcher& dispatcher,
                           const std::vector<LabelledCommand>& several,
                           HeadlessAppHandle::Deadline deadline, Secrets secrets) {
  auto* answers = new Answers();
  for (const LabelledCommand& run : several) {
    // Copies `run`, since the thread may outlive this call after a time-out; the dispatcher is
    // held by reference and must outlive the thread.
    std::thread([&dispatcher, answers, run, secrets] {
      auto answered = [answers, label = run.label, secrets](commands::Result result) {
        // Read before the result is moved into answer_line.
        const bool succeeded = result.has_value();
        const std::string line = answer_line(label, std::move(result), secrets) + "\n";
        {
          std::lock_guard guard(answers->mutex);
          std::fputs(line.c_str(), stdout);
          std::fflush(stdout);
          if (!succeeded) answers->all_succeeded = false;
          ++answers->answered;
        }
        answers->changed.notify_all();
      };
      commands::Call call{run.command, run.args, answered};
      // An unknown name is answered here as a failure; otherwise the count would never reach the
      // total and the wait would not end.
      if (!dispatcher.dispatch_command(std::move(call)))
        answered(std::unexpected(commands::not_found_message(run.command)));
    }).detach();
  }
  std::unique_lock lock(answers->mutex);
  const auto all = [&] { return answers->answered == several.size(); };
  if (!deadline)
    answers->changed.wait(lock, all);
  else if (!answers->changed.wait_until(lock, *deadline, all))
    return {};
  return {true, answers->all_succeeded};
}

}  // namespace quarnel_invoke
