#pragma once
// The page's channel to the native side: a start-up script for application pages and a WebKit
// message handler whose every message goes through the application's router.
#include <memory>

#include "shell/gtk/webview_window.hpp"

namespace shell::gtk {

class Application;

// Installs before the window's first load.
void install_bridge(Application& app, const std::shared_ptr<WebviewWindow>& window);

}  // namespace shell::gtk
