#pragma once
// The built-in configuration of the application: identity, the window "main", the page's
// security policy, the scopes of the page's HTTP requests and URL opening, and the updater.
// Fixed at build time, except that the API server configured by the environment is admitted too.
#include <string>
#include <string_view>
#include <vector>

namespace shell::config {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
};

const Identity& identity();

struct WindowConfig {
  std::string_view label;
  std::string_view page;  // path in the embedded assets
  std::string_view title;
  int width = 0;
  int height = 0;
  // The least size the user can give it (0: none).
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool focus = true;
  bool visible = true;
  bool center = false;
  bool drag_drop = true;
  bool zoom_hotkeys = false;
};

// The one window created at start.
const WindowConfig& main_window();

// The content security policy that every served HTML page carries. Besides the built-in
// services it admits the configured API server (and its socket) as it is configured now.
std::string content_security_policy();

// URL patterns of the page's HTTP requests ("scheme://host:port/path" with * and **), the
// configured API server included.
std::vector<std::string> http_scope();

// URL patterns of addresses the page may open with the system.
const std::vector<std::string>& opener_scope();

struct Updater {
  std::vector<std::string> endpoints;
  std::string_view pubkey;
  // The releases page, offered where the program cannot replace itself.
  std::string download_page;
};

const Updater& updater();

// The framework name and version the page can ask for.
inline constexpr std::string_view FRAMEWORK_VERSION = "1.0.0";

}  // namespace shell::config
