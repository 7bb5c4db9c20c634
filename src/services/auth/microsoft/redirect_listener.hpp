#pragma once
// The loopback listener that receives the browser's redirect after a Microsoft sign-in, and the
// command that starts a sign-in.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/event_sink.hpp"
#include "json/record.hpp"
#include "services/auth/listener_port.hpp"

namespace services::auth::microsoft {

// Every way a sign-in ends without an account is announced with this payload, at once;
// "ms-login-complete" announces the account. `reason` names the ends the page says in its own
// words ("declined", "no_minecraft", "timed_out"), else "failed"; `message` says it natively.
struct MsLoginFailedPayload {
  std::string reason;
  std::string message;

  static constexpr std::string_view event_name = "ms-login-failed";
  static constexpr std::string_view json_name = "MsLoginFailedPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("reason", &MsLoginFailedPayload::reason),
                      json::field("message", &MsLoginFailedPayload::message)};
  }
};
inline constexpr std::string_view SIGN_IN_DECLINED =
    "Вход через Microsoft отменён: вы отказались от входа на странице Microsoft.";
inline constexpr std::string_view SIGN_IN_TIMED_OUT =
    "Время ожидания входа через Microsoft истекло.";

// How long one connection may take to send its request line, from its accept.
inline constexpr std::chrono::seconds REDIRECT_READ_DEADLINE{30};

struct ListenerOptions {
  std::uint16_t port = listener_port("QUARNEL_MS_REDIRECT_PORT", 1420);
  std::chrono::milliseconds deadline{std::chrono::seconds(300)};
  std::chrono::milliseconds read_timeout{REDIRECT_READ_DEADLINE};
};

// The whole HTTP answer: status line, the fixed headers, the page.
std::string html_http_response(std::string_view status_line, const std::string& html);

// Serves connections until one carries the pending state (the sign-in's answer) or the deadline
// passes; other requests (favicon, preconnects, a wrong or no state) get the error page. The
// answer to the sign-in's callback waits for the code exchange, so the browser's page, like the
// event, tells how the sign-in ended.
std::expected<void, std::string> run_server(app::EventSink& events, const ListenerOptions& options);

// Ends the listener of an earlier start, prepares the pending sign-in, starts the listener on its
// own thread and gives the authorize URL; fails (and clears the pending sign-in) when the port
// cannot be bound.
std::expected<std::string, std::string> start_ms_oauth(app::EventSink& events,
                                                       const std::optional<std::string>& language,
                                                       const ListenerOptions& options = {});

// Ends the running listener, if any, as a new start does.
void end_ms_listener();

}  // namespace services::auth::microsoft
