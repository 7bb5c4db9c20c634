#pragma once
// The events of the application's run loop that the launcher reacts to.
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

// Files opened through the operating system, as URLs.
struct OpenedUrls {
  std::vector<std::string> urls;
};

// The loop is ending; the process follows.
struct ExitEvent {};

// The user asked to close a window; `prevent_close` keeps it open.
struct CloseRequested {
  std::string label;
  std::function<void()> prevent_close;
};

using RunEvent = std::variant<OpenedUrls, ExitEvent, CloseRequested>;

}  // namespace shell
