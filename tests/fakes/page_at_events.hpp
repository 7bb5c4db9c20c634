#pragma once
// What a browser's connection already holds each time the sign-in's end is told: whoever waits
// for that event may end the process at once, so the browser must have its page by then. The
// test reads the connection only after the event, or its read would take the page from the peek.
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/recording_app_handle.hpp"

namespace fakes {

class PageAtEvents {
 public:
  // Watches `app`'s events named `complete` and `failed`; set before anything emits.
  PageAtEvents(RecordingAppHandle& app, std::string complete, std::string failed)
      : app_(app), complete_(std::move(complete)), failed_(std::move(failed)) {
    app.before_emit = [this](std::string_view event) {
      if (event != complete_ && event != failed_) return;
      char head[12];
      const auto n = ::recv(browser_.load(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
      seen_.push_back(std::string(event) + " " + (n > 0 ? std::string(head, n) : "nothing"));
    };
  }
  ~PageAtEvents() { app_.before_emit = nullptr; }
  PageAtEvents(const PageAtEvents&) = delete;
  PageAtEvents& operator=(const PageAtEvents&) = delete;

  // The connection the browser's request goes over next.
  void watch(int browser_fd) { browser_ = browser_fd; }
  // Per end told, in order: "{event} {the first 12 bytes of the answer}", or "{event} nothing".
  // Read once the events were waited for (the recording's lock orders it after the writes).
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  RecordingAppHandle& app_;
  std::string complete_;
  std::string failed_;
  std::atomic<int> browser_{-1};
  std::vector<std::string> seen_;
};

}  // namespace fakes
