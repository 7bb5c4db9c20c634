#pragma once
// A service's result as a command's answer: its value as JSON (nothing as null), or its message.
#include <expected>
#include <string>

#include "commands/command_table.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"

namespace commands {

inline Result answer_of(const std::expected<void, std::string>& r) {
  TRY(r);
  return nullptr;
}

template <class T>
Result answer_of(const std::expected<T, std::string>& r) {
  return json::to_document(TRY(r));
}

}  // namespace commands
