#pragma once
// What the launcher above the shell sees of the application: events to every window, windows
// by label, exit. No GTK here; tests use a recording implementation.
#include <memory>
#include <string>
#include <string_view>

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
};

}  // namespace shell
