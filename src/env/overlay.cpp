/*
 * Holds the values from .env files in one map and answers reads from the process environment
 * before looking there. The map is touched only under a single mutex, which each public function
 * takes once.
 */
#include "env/overlay.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

namespace env {
namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::string, std::less<>>& overlay() {
  static std::map<std::string, std::string, std::less<>> values;
  return values;
}

// The caller must already hold the lock: the mutex is not recursive, and `set` needs its check and
// its write to be one step.
std::optional<std::string> get_locked(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise.
  std::string key(name);
  // A variable that is present but empty still counts as set and hides the overlay's value.
  if (const char* v = std::getenv(key.c_str())) return std::string(v);
  auto& values = overlay();
  if (auto it = values.find(name); it != values.end()) return it->second;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> get(std::string_view name) {
  std::lock_guard guard(lock());
  return get_locked(name);
}

std::optional<std::string> get_from_process(std::string_view name) {
  std::lock_guard guard(lock());
  std::string key(name);
  if (const char* v = std::getenv(key.c_str())) return std::string(v);
  return std::nullopt;
}

void set(std::string_view name, std::string value, Override override) {
  std::lock_guard guard(lock());
  if (override == Override::no && get_locked(name)) return;
  overlay().insert_or_assign(std::string(name), std::move(value));
}

void reset_for_tests() {
  std::lock_guard guard(lock());
  overlay().clear();
}

}  // namespace env
