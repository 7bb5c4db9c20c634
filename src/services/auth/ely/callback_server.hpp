#pragma once
// The Ely.by browser sign-in: the command that starts it, and the loopback listener that takes
// the browser's callback, hands code and state to the code exchange and shows a result page.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/auth/listener_port.hpp"

namespace services::auth::ely {

// How long one connection may take to send its request line, from its accept.
inline constexpr std::chrono::seconds CALLBACK_READ_DEADLINE{10};

struct CallbackServerOptions {
  std::uint16_t port = listener_port("QUARNEL_ELY_CALLBACK_PORT", 25568);
  // How long the listener waits for connections, from its start.
  std::chrono::milliseconds budget{std::chrono::seconds(600)};
  std::chrono::milliseconds read_timeout{CALLBACK_READ_DEADLINE};
  // Told on the listener's thread what a connection has sent so far, each time more arrives.
  std::function<void(std::string_view received)> on_received{};
};

// Starts a sign-in: ends the listener of an earlier start, then a new pending state, the listener
// on its own thread, and the authorize URL to open in the browser. When the listener cannot
// start, the pending state is cleared and the failure is answered (and announced with
// "ely-login-failed" when the port is taken).
std::expected<std::string, std::string> start_ely_oauth(app::EventSink& events,
                                                        const CallbackServerOptions& options = {});

// Ends the running listener, if any, as a new start does.
void end_ely_listener();

std::string generate_oauth2_url(std::string_view state);

// The decoded value of the first pair named `name` that decodes to valid UTF-8; "+" stays.
std::optional<std::string> parse_query_param(std::string_view query, std::string_view name);

// The whole 200 answer around the page made of `title` (escaped here) and `body` (as given).
std::string html_response(std::string_view title, std::string_view body);

// page_written ends the sign-in; a foreign callback (no state, or not the pending one) got the
// error page and the sign-in waits on.
enum class ConnectionOutcome { page_written, not_a_callback, foreign_callback };

// Handles one request that arrived on connection `fd`: a callback of the pending sign-in gets
// its result page, one with a wrong or no state the error page, a method other than GET gets
// 405. Other requests fail with the reason and are left unanswered.
std::expected<ConnectionOutcome, std::string> process_oauth_request(app::EventSink& events, int fd,
                                                                    std::string_view request);

}  // namespace services::auth::ely
