/*
 * Compares the login item's actual state with the setting and calls on the platform only when the
 * two differ.
 */
#include "lifecycle/autostart.hpp"

#include <cstdio>

namespace lifecycle::autostart {

void sync_autostart_from_settings(shell::AppHandle& app, bool enabled) {
  shell::AutoLaunch* agent = app.autolaunch();
  if (!agent) return;
  const auto current = agent->is_enabled();
  if (current && *current == enabled) return;
  // State unknown and wanted off changes nothing; unknown and wanted on goes on to enable().
  if (!current && !enabled) return;
  const auto changed = enabled ? agent->enable() : agent->disable();
  if (!changed)
    std::fprintf(stderr, "[Quarnel] autostart sync failed: %s\n", changed.error().c_str());
}

}  // namespace lifecycle::autostart
