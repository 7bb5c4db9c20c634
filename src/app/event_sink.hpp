#pragma once
// What services see of the application: events broadcast to every window, and the few window
// operations a launch needs (hide while the game runs, show again after). The shell implements
// it; tests use a recording sink. No GTK, tray or login-item headers behind this.
#include <memory>
#include <string>
#include <string_view>

namespace app {

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual std::string label() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void unminimize() = 0;
  virtual void set_focus() = 0;
  virtual bool is_visible() const = 0;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Broadcasts `event` with its payload (a JSON text) to every window; callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // The window with this label, or null when there is none.
  virtual std::shared_ptr<WindowControl> window_control(std::string_view label) = 0;
};

}  // namespace app
