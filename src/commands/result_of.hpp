#pragma once
// A service's result as a command's answer: null or the JSON of the value, else the message.
#include <expected>
#include <string>

#include "commands/command_table.hpp"

namespace commands {

inline Result nothing_or_message(const std::expected<void, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return nullptr;
}

template <class T>
Result json_or_message(const std::expected<T, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return json::to_document(*r);
}

}  // namespace commands
