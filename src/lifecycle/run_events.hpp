#pragma once
// What the launcher does with the run loop's events and with a second start of the program.
#include <span>
#include <string>

#include "app/pending_slot.hpp"
#include "lifecycle/hooks.hpp"
#include "shell/app_handle.hpp"
#include "shell/run_event.hpp"

namespace lifecycle {

// Opened .mrpack files are stashed and announced; exit finishes play time and Discord
// presence; closing "main" hides it or quits, as `minimize_to_tray_on_close` says (read afresh).
void on_run_event(shell::AppHandle& app, app::PendingMrpackOpen& mrpack, shell::RunEvent& event,
                  const Hooks& hooks);

// A second start's arguments (program path first): announce its .mrpack and its
// "--launch-profile" id, then show and focus "main". Neither pending slot is filled.
void on_second_instance(shell::AppHandle& app, std::span<const std::string> args);

}  // namespace lifecycle
