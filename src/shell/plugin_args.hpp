#pragma once
// Reading the arguments of a framework operation: a value of the wrong type counts as absent,
// so a page can never make an operation throw.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace shell::plugin_args {

inline std::optional<std::string> text(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

inline std::optional<long long> integer(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (v < -1e15 || v > 1e15) return std::nullopt;
  return static_cast<long long>(v);
}

inline std::optional<bool> boolean(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

inline nlohmann::json object(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_object() ? *it : nlohmann::json::object();
}

inline nlohmann::json any(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() ? *it : nlohmann::json();
}

}  // namespace shell::plugin_args
