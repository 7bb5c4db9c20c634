#pragma once
// The application handle of quarnel-invoke: no windows on screen, every emitted event printed
// as one JSON line {"event":…,"payload":…} on standard error, its tokens masked unless shown.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "secret_mask.hpp"
#include "shell/app_handle.hpp"

namespace quarnel_invoke {

class HeadlessAppHandle : public shell::AppHandle {
 public:
  HeadlessAppHandle(std::FILE* events_out, Secrets secrets);

  void emit(std::string_view event, std::string payload_json) override;
  // Only "main" exists; it is never on screen but remembers being shown or hidden.
  std::shared_ptr<shell::Window> window(std::string_view label) override;
  void exit(int code) override;

  using Deadline = std::optional<std::chrono::steady_clock::time_point>;
  // Waits until `event` has been emitted (at any time since start) or a command asked the
  // application to exit; false when the deadline passes first.
  bool wait_for_event(std::string_view event, Deadline deadline);
  std::optional<int> exit_requested() const;

  // Called with every event line after it is printed, on the emitting thread. Set it before the
  // command runs.
  void set_line_hook(std::function<void(const std::string& line)> hook) { hook_ = std::move(hook); }

 private:
  std::FILE* out_;
  Secrets secrets_;
  std::shared_ptr<shell::Window> main_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string, std::less<>> seen_;
  std::optional<int> exit_code_;
  std::function<void(const std::string& line)> hook_;
};

// The line printed for one event; a payload that is not JSON text is carried as a string.
std::string event_line(std::string_view event, const std::string& payload_json, Secrets secrets);

}  // namespace quarnel_invoke
