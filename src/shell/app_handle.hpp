#pragma once
// What the launcher above the shell sees of the application: events to every window, windows
// by label, exit, and the desktop extras (icon, tray, login item). No GTK here; tests use a
// recording implementation.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "platform/executable.hpp"
#include "shell/autostart.hpp"
#include "shell/icon.hpp"
#include "shell/tray.hpp"

namespace shell {

class Window : public app::WindowControl {
 public:
  virtual void set_icon(const Icon&) {}
};

class AppHandle : public app::EventSink {
 public:
  // The window with this label, or null when there is none.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  std::shared_ptr<app::WindowControl> window_control(std::string_view label) override {
    return window(label);
  }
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
  // The folder of the files that ship with the program, or none when it cannot be told.
  virtual std::optional<std::filesystem::path> resource_dir() const {
    return platform::resource_dir();
  }
};

}  // namespace shell
