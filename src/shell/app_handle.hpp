#pragma once
// What the launcher above the shell sees of the application: events to every window, windows
// by label, exit, and the desktop extras (icon, tray, login item). No GTK here; tests use a
// recording implementation.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/autostart.hpp"
#include "shell/icon.hpp"
#include "shell/tray.hpp"

namespace shell {

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void unminimize() = 0;
  virtual void set_focus() = 0;
  virtual bool is_visible() const = 0;
  virtual void set_icon(const Icon&) {}
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Broadcasts `event` with its payload (a JSON text) to every window; callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // The window with this label, or null when there is none.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  // Ends the event loop and the process with this status.
  virtual void exit(int code) = 0;

  // The built-in default window icon, or null when the build has none.
  virtual const Icon* default_window_icon() const { return nullptr; }
  // Creates the tray icon; only one per id.
  virtual std::expected<std::shared_ptr<TrayIcon>, std::string> create_tray(TrayIconSpec) {
    return std::unexpected("this application has no tray");
  }
  // The tray icon with this id, or null.
  virtual std::shared_ptr<TrayIcon> tray_by_id(std::string_view) { return nullptr; }
  // The login-item service registered at start-up, or null.
  virtual AutoLaunch* autolaunch() { return nullptr; }
};

}  // namespace shell
