#pragma once
// A service's outcome as a handler's answer: null or the value as JSON, or the same failure.
#include <expected>
#include <string>

#include "commands/command_table.hpp"

namespace commands {

inline Result nothing_or(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return nullptr;
}

template <class T>
Result document_or(const std::expected<T, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return json::to_document(*done);
}

}  // namespace commands
