#pragma once
// What every command handler is given besides its arguments: the application handle and the
// process's shared state. Supplied by the program, never read from the page's JSON.
#include "app/pending_slot.hpp"
#include "shell/app_handle.hpp"

namespace commands {

struct Context {
  shell::AppHandle& app;
  app::PendingMrpackOpen& pending_mrpack_open;
  app::PendingProfileLaunch& pending_profile_launch;
};

}  // namespace commands
