/*
 * Turns each emitted event into one masked JSON line, writes it out at once and keeps the event's
 * name. The names, the exit code and the output stream share one mutex, and each change to the
 * names or the code wakes the threads in wait_for_event. A line hook, when set, then gets the same
 * line.
 */
#include "headless_app_handle.hpp"

#include <atomic>
#include <string>

#include "json/record.hpp"

namespace quarnel_invoke {
namespace {

class HeadlessWindow : public shell::Window {
 public:
  explicit HeadlessWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  void unminimize() override {}
  void set_focus() override {}
  bool is_visible() const override { return visible_; }

 private:
  std::string label_;
  // Atomic because show, hide and is_visible take no lock.
  std::atomic<bool> visible_{true};
};

}  // namespace

std::string event_line(std::string_view event, const std::string& payload_json, Secrets secrets) {
  // Read back as an ordered document, so the payload keeps the emitter's key order and the line
  // stays one line whatever the emitter's layout.
  json::Document payload = json::Document::parse(payload_json, nullptr, false);
  // Parsing is told not to throw, so text that is not JSON arrives here as a discarded value.
  if (payload.is_discarded()) payload = payload_json;
  mask_secrets(payload, secrets);
  json::Document line = json::Document::object();
  line["event"] = std::string(event);
  line["payload"] = std::move(payload);
  return json::dump_compact(line);
}

HeadlessAppHandle::HeadlessAppHandle(std::FILE* events_out, Secrets secrets)
    : out_(events_out), secrets_(secrets), main_(std::make_shared<HeadlessWindow>("main")) {}

void HeadlessAppHandle::emit(std::string_view event, std::string payload_json) {
  const std::string line = event_line(event, payload_json, secrets_) + "\n";
  {
    std::lock_guard guard(mutex_);
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    seen_.emplace(event);
  }
  changed_.notify_all();
  // Runs with the mutex released, so a hook that leads back to emit or exit on this thread does
  // not deadlock.
  if (hook_) hook_(line);
}

std::shared_ptr<shell::Window> HeadlessAppHandle::window(std::string_view label) {
  return label == "main" ? main_ : nullptr;
}

void HeadlessAppHandle::exit(int code) {
  {
    std::lock_guard guard(mutex_);
    // The first code wins: exit(3) followed by exit(0) leaves 3.
    if (!exit_code_) exit_code_ = code;
  }
  changed_.notify_all();
}

bool HeadlessAppHandle::wait_for_event(std::string_view event, Deadline deadline) {
  std::unique_lock lock(mutex_);
  auto done = [&] { return exit_code_.has_value() || seen_.contains(event); };
  if (!deadline) {
    changed_.wait(lock, done);
    return true;
  }
  // On time-out this returns the condition's last value, so an event recorded just at the deadline
  // still counts.
  return changed_.wait_until(lock, *deadline, done);
}

std::optional<int> HeadlessAppHandle::exit_requested() const {
  std::lock_guard guard(mutex_);
  return exit_code_;
}

}  // namespace quarnel_invoke
