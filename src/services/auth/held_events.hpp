#pragma once
// The events of a browser sign-in, held until the browser has its page: whoever waits for the
// sign-in's end (the command tool ends its process on it) must not cut that page off.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/event_sink.hpp"

namespace services::auth {

class HeldEvents final : public app::EventSink {
 public:
  explicit HeldEvents(app::EventSink& to) : to_(to) {}
  void emit(std::string_view event, std::string payload_json) override {
    held_.emplace_back(std::string(event), std::move(payload_json));
  }
  std::shared_ptr<app::WindowControl> window_control(std::string_view label) override {
    return to_.window_control(label);
  }
  // Sends what was held, in its order.
  void release() {
    for (auto& [event, payload] : held_) to_.emit(event, std::move(payload));
    held_.clear();
  }

 private:
  app::EventSink& to_;
  std::vector<std::pair<std::string, std::string>> held_;
};

}  // namespace services::auth
