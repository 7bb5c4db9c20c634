#pragma once
// Console lines and messages with "{}" placeholders filled in order (this compiler has no
// <format>). Arguments are texts or unsigned numbers, printed in decimal.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace infra {

namespace fill_detail {

inline std::string piece(std::string_view text) { return std::string(text); }
template <class T>
requires std::is_integral_v<T> std::string piece(T number) { return std::to_string(number); }

}  // namespace fill_detail

template <class... Args>
std::string fill(std::string_view pattern, const Args&... args) {
  std::string out;
  auto next = [&](const std::string& value) {
    const auto at = pattern.find("{}");
    if (at == std::string_view::npos) return;
    out.append(pattern.substr(0, at)).append(value);
    pattern.remove_prefix(at + 2);
  };
  (next(fill_detail::piece(args)), ...);
  out.append(pattern);
  return out;
}

}  // namespace infra
