#pragma once
// An application handle for tests: it keeps every emitted event and offers windows that record
// what was asked of them. Safe to use from worker threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"

namespace fakes {

struct RecordedEvent {
  std::string name;
  std::string payload;  // JSON text as emitted
  bool operator==(const RecordedEvent&) const = default;
};

class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label, bool visible = true);
  std::string label() const override { return label_; }
  void show() override;
  void hide() override;
  void unminimize() override;
  void set_focus() override;
  bool is_visible() const override;

  // "show", "hide", "unminimize", "set_focus" in the order asked.
  std::vector<std::string> actions() const;

 private:
  void record(std::string action);

  const std::string label_;
  mutable std::mutex mutex_;
  bool visible_;
  std::vector<std::string> actions_;
};

class RecordingAppHandle : public shell::AppHandle {
 public:
  // The handle starts with a visible window "main".
  RecordingAppHandle();

  void emit(std::string_view event, std::string payload_json) override;
  std::shared_ptr<shell::Window> window(std::string_view label) override;
  void exit(int code) override;

  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> events_named(std::string_view name) const;
  // Blocks until `count` events named `name` have been emitted in all.
  void wait_for_events(std::string_view name, std::size_t count) const;
  // Blocks until `done` holds for the events so far, looked at on each event and every few
  // milliseconds (it may ask more than the events); false when it still does not after `limit`,
  // a guard against a hung test rather than a measure of speed.
  bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                  std::chrono::seconds limit = std::chrono::seconds(60)) const;

  // Adds (or replaces) a window with this label.
  std::shared_ptr<FakeWindow> add_window(std::string label, bool visible = true);
  void remove_window(std::string_view label);
  std::shared_ptr<FakeWindow> fake_window(std::string_view label) const;

  std::optional<int> exit_code() const;

  // Runs on the emitting thread before each event is recorded (a slow page, say); set it before
  // anything emits.
  std::function<void(std::string_view event)> before_emit;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::optional<int> exit_code_;
};

}  // namespace fakes
