#pragma once
// The framework operations the pages may call, grouped as plugins. Each registers its
// operations ("plugin:{facility}|{operation}") with the application's router.
#include "shell/gtk/application.hpp"

namespace shell::gtk::plugins {

// Application information, events, windows and webview windows: always present.
Plugin core();
Plugin opener();
Plugin dialog();
// The self-updater: check, download (with progress), install, download_and_install.
Plugin updater();
Plugin process();
Plugin window_state();
Plugin http();
Plugin peer();

}  // namespace shell::gtk::plugins
