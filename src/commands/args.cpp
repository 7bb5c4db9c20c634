#include "commands/args.hpp"

namespace commands {

std::string invalid_args_message(std::string_view command, std::string_view key,
                                 std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

const nlohmann::json* Args::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

std::string Args::missing_key(std::string_view key) const {
  return invalid_args_message(
      command_, key,
      "command " + std::string(command_) + " missing required key " + std::string(key));
}

// A value built in code may hold a signed non-negative number: its text reads as the parser's
// kinds, where only negative integers are signed.
std::string Args::text_of(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace commands
