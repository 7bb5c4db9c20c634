/*
 * Looks up the default icon and then the window, and stops quietly when either is absent.
 */
#include "lifecycle/window_icon.hpp"

namespace lifecycle::window_icon {

void apply_launcher_icon_to_main_window(shell::AppHandle& app) {
  const shell::Icon* icon = app.default_window_icon();
  if (!icon) return;
  if (auto main = app.window("main")) main->set_icon(*icon);
}

}  // namespace lifecycle::window_icon
