#include "commands/dispatcher.hpp"

#include <exception>

namespace commands {
namespace {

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

}  // namespace

std::string not_found_message(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool Dispatcher::dispatch_command(Call call) const {
  const Command* command = table_.find(call.name);
  if (!command) return false;
  if (command->kind == Kind::sync) {
    call.resolve(run(*command, call.args, context_));
    return true;
  }
  pool_.post([command, context = context_, call = std::move(call)]() mutable {
    call.resolve(run(*command, call.args, context));
  });
  return true;
}

}  // namespace commands
