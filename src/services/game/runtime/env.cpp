/*
 * Loads up to three .env files under one lock, later ones overriding earlier ones, and sets the
 * flag only after the last.
 */
#include "services/game/runtime/env.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "env/files.hpp"

namespace services::game::runtime::env {
namespace {

namespace fs = std::filesystem;

std::mutex& load_lock() {
  static std::mutex m;
  return m;
}

void load_if_exists(const fs::path& file) {
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as absent instead of throwing.
  if (fs::exists(file, ec)) ::env::load_env_file(file, ::env::Override::yes);
}

}  // namespace

std::atomic<bool> ENV_LOADED{false};

void load_project_env_for_runtime() {
  if (ENV_LOADED.load()) return;
  std::lock_guard guard(load_lock());
  // A thread that waited for the lock may find the load already done.
  if (ENV_LOADED.load()) return;
  const fs::path project(QUARNEL_PROJECT_DIR);
  load_if_exists(project / ".env");
  load_if_exists(project / ".." / ".env");
  load_if_exists(".env");
  ENV_LOADED.store(true);
}

void reset_env_loaded_for_tests() {
  std::lock_guard guard(load_lock());
  ENV_LOADED.store(false);
}

}  // namespace services::game::runtime::env
