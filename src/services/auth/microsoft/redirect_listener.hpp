#pragma once
// The loopback listener that receives the browser's redirect after a Microsoft sign-in, and the
// command that starts a sign-in.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/auth/listener_port.hpp"

namespace services::auth::microsoft {

struct ListenerOptions {
  std::uint16_t port = listener_port("QUARNEL_MS_REDIRECT_PORT", 1420);
  std::chrono::milliseconds deadline{std::chrono::seconds(300)};
  // How long one connection may take to send its request line.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(30)};
};

// The whole HTTP answer: status line, the fixed headers, the page.
std::string html_http_response(std::string_view status_line, const std::string& html);

// Serves connections until one carries a state (the sign-in's answer) or the deadline passes;
// other requests (favicon, preconnects) are answered and ignored.
std::expected<void, std::string> run_server(app::EventSink& events, const ListenerOptions& options);

// Prepares the pending sign-in, starts the listener on its own thread and gives the authorize
// URL; fails (and clears the pending sign-in) when the port cannot be bound.
std::expected<std::string, std::string> start_ms_oauth(app::EventSink& events,
                                                       const std::optional<std::string>& language,
                                                       const ListenerOptions& options = {});

}  // namespace services::auth::microsoft
