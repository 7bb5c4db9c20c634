#pragma once
// What every command handler is given besides its arguments: the application handle, the
// process's shared state and how the desktop follows saved settings. Supplied by the program,
// never read from the page's JSON.
#include "app/pending_slot.hpp"
#include "services/game/settings/change.hpp"
#include "shell/app_handle.hpp"

namespace commands {

struct Context {
  shell::AppHandle& app;
  app::PendingMrpackOpen& pending_mrpack_open;
  app::PendingProfileLaunch& pending_profile_launch;
  // The tray and the login item; empty where the program has neither (tests).
  services::game::settings::DesktopSync desktop = {};
};

}  // namespace commands
