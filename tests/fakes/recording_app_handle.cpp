/*
 * Events, windows and the exit code sit behind the handle's one mutex, and each window guards its
 * own state with another. Emitting or exiting changes the record under the lock and then wakes the
 * waiting tests through `changed_`. Getters return copies, or shared pointers for windows, so a
 * test can look at them while worker threads go on.
 */
#include "fakes/recording_app_handle.hpp"

#include <algorithm>

namespace fakes {

FakeWindow::FakeWindow(std::string label, bool visible)
    : label_(std::move(label)), visible_(visible) {}

void FakeWindow::record(std::string action) {
  std::lock_guard guard(mutex_);
  actions_.push_back(std::move(action));
}

void FakeWindow::show() {
  std::lock_guard guard(mutex_);
  visible_ = true;
  actions_.push_back("show");
}

void FakeWindow::hide() {
  std::lock_guard guard(mutex_);
  visible_ = false;
  actions_.push_back("hide");
}

void FakeWindow::unminimize() { record("unminimize"); }
void FakeWindow::set_focus() { record("set_focus"); }

bool FakeWindow::is_visible() const {
  std::lock_guard guard(mutex_);
  return visible_;
}

std::vector<std::string> FakeWindow::actions() const {
  std::lock_guard guard(mutex_);
  return actions_;
}

RecordingAppHandle::RecordingAppHandle() { add_window("main"); }

// The hook runs before the event is recorded, so a test woken by the event finds the hook's work
// done. It runs without the lock, which leaves it free to call this handle's own methods.
void RecordingAppHandle::emit(std::string_view event, std::string payload_json) {
  if (before_emit) before_emit(event);
  {
    std::lock_guard guard(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  changed_.notify_all();
}

std::shared_ptr<shell::Window> RecordingAppHandle::window(std::string_view label) {
  return fake_window(label);
}

// The code is only noted and the process goes on; a later call overwrites an earlier code.
void RecordingAppHandle::exit(int code) {
  {
    std::lock_guard guard(mutex_);
    exit_code_ = code;
  }
  changed_.notify_all();
}

std::vector<RecordedEvent> RecordingAppHandle::events() const {
  std::lock_guard guard(mutex_);
  return events_;
}

std::vector<RecordedEvent> RecordingAppHandle::events_named(std::string_view name) const {
  std::lock_guard guard(mutex_);
  std::vector<RecordedEvent> out;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
               [&](const RecordedEvent& e) { return e.name == name; });
  return out;
}

// Events recorded before the call count too. There is no time limit, so a missing event blocks the
// test for good.
void RecordingAppHandle::wait_for_events(std::string_view name, std::size_t count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(),
                                                  [&](const auto& e) { return e.name == name; })) >=
           count;
  });
}

// `done` is called with `mutex_` held and must look at the events it is given: calling `events()`
// or `exit_code()` on this handle would lock the same mutex again. It gets one more look after the
// last sleep, before the deadline is checked, so a change just at the limit still counts.
bool RecordingAppHandle::wait_until(
    const std::function<bool(const std::vector<RecordedEvent>&)>& done,
    std::chrono::seconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  // `done` may also look at what no event announces (a game's watcher that has ended, say), so
  // it is looked at again every tick as well as at each event.
  while (!done(events_)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    changed_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
  }
  return true;
}

// Replacing a label leaves the former window alive for whoever still holds its pointer, but
// lookups give the new one.
std::shared_ptr<FakeWindow> RecordingAppHandle::add_window(std::string label, bool visible) {
  auto w = std::make_shared<FakeWindow>(label, visible);
  std::lock_guard guard(mutex_);
  windows_.insert_or_assign(std::move(label), w);
  return w;
}

void RecordingAppHandle::remove_window(std::string_view label) {
  std::lock_guard guard(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

// An unknown or removed label gives null, which `window` passes on to the code under test.
std::shared_ptr<FakeWindow> RecordingAppHandle::fake_window(std::string_view label) const {
  std::lock_guard guard(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::optional<int> RecordingAppHandle::exit_code() const {
  std::lock_guard guard(mutex_);
  return exit_code_;
}

}  // namespace fakes
