#pragma once
// The loopback port a sign-in listener binds: its fixed port, unless the variable names another
// (tests that run the program as a separate process point it at a free port).
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "env/overlay.hpp"

namespace services::auth {

inline std::uint16_t listener_port(const char* variable, std::uint16_t fixed) {
  const auto value = env::get(variable);
  if (!value || value->empty()) return fixed;
  const std::string_view text(*value);
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc{} && end == text.data() + text.size() && port != 0 ? port : fixed;
}

}  // namespace services::auth
