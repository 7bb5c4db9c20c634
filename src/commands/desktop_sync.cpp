/*
 * Builds the pair of callbacks through which the settings services reach the tray and the login
 * item, each one forwarding to infra with the shell's handle.
 */
#include "commands/desktop_sync.hpp"

#include "infra/autostart.hpp"
#include "infra/tray.hpp"

namespace commands {

services::game::settings::DesktopSync desktop_sync(const Context& context) {
  // The callbacks capture this reference, not the Context, so they may outlive the argument but
  // never the AppHandle.
  shell::AppHandle& app = context.app;
  return {
      .sync_tray =
          [&app](bool visible, const std::string& language) {
            infra::tray::sync_tray_from_settings(app, visible, language);
          },
      .sync_autostart =
          [&app](bool enabled) { infra::autostart::sync_autostart_from_settings(app, enabled); },
  };
}

}  // namespace commands
