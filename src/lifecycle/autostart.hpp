#pragma once
// Keeping the login item in line with the setting `autostart_enabled`.
#include "shell/app_handle.hpp"

namespace lifecycle::autostart {

// Enables or disables the login item when its state differs from `enabled` (or cannot be told
// and `enabled` is on). A failure is printed, never returned.
void sync_autostart_from_settings(shell::AppHandle& app, bool enabled);

}  // namespace lifecycle::autostart
