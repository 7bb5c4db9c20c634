#pragma once
// The game runtime's own .env load: the build-time project folder's ".env" and "../.env", then
// the working folder's ".env", all with override, once per process.
#include <atomic>

namespace services::game::runtime::env {

// Set after the single run of load_project_env_for_runtime.
extern std::atomic<bool> ENV_LOADED;

void load_project_env_for_runtime();

// Lets the next call load again (tests).
void reset_env_loaded_for_tests();

}  // namespace services::game::runtime::env
