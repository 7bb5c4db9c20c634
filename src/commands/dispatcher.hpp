#pragma once
// The single entry point for the page's named commands: find the command, read its arguments,
// run it (here or on a worker thread) and answer the call exactly once.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "commands/context.hpp"
#include "infra/serial_lane.hpp"
#include "infra/worker_pool.hpp"

namespace commands {

// Receives the one answer of a call; may be invoked on a worker thread.
using Resolver = std::move_only_function<void(Result)>;

struct Call {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  Resolver resolve;
};

// The answer the caller gives when dispatch_command reports a name as not handled.
std::string not_found_message(std::string_view name);

class Dispatcher {
 public:
  // The table, the shared state behind the context and the pool outlive the dispatcher.
  Dispatcher(const CommandTable& table, Context context, infra::WorkerPool& pool)
      : table_(table), context_(context), pool_(pool), in_order_(pool) {}

  // False when no command has this name; the call's resolver is then left to the caller.
  // Otherwise a synchronous command has been answered on return, an asynchronous one will be.
  bool dispatch_command(Call call) const;

 private:
  const CommandTable& table_;
  Context context_;
  infra::WorkerPool& pool_;
  mutable infra::SerialLane in_order_;
};

}  // namespace commands
