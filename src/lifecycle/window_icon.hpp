#pragma once
// The launcher's icon on the window "main".
#include "shell/app_handle.hpp"

namespace lifecycle::window_icon {

// Sets the default window icon on "main"; nothing when there is no icon or no window.
void apply_launcher_icon_to_main_window(shell::AppHandle& app);

}  // namespace lifecycle::window_icon
