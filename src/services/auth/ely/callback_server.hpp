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

struct CallbackServerOptions {
  std::uint16_t port = listener_port("QUARNEL_ELY_CALLBACK_PORT", 25568);
  // How long the listener waits for connections, from its start.
  std::chrono::milliseconds budget{std::chrono::seconds(600)};
  // How long one connection may take to send its request line.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(10)};
  // Told on the listener's thread what a connection has sent so far, each time more arrives.
  std::function<void(std::string_view received)> on_received{};
};

// Starts a sign-in: a new pending state, the listener on its own thread, and the authorize URL
// to open in the browser. When the listener cannot start, the pending state is cleared and the
// failure is answered (and announced with "ely-login-failed").
std::expected<std::string, std::string> start_ely_oauth(app::EventSink& events,
                                                        const CallbackServerOptions& options = {});

std::string generate_oauth2_url(std::string_view state);

// The decoded value of the first pair named `name` that decodes to valid UTF-8; "+" stays.
std::optional<std::string> parse_query_param(std::string_view query, std::string_view name);

std::string html_escape(std::string_view text);
// The whole 200 answer around the page made of `title` (escaped here) and `body` (as given).
std::string html_response(std::string_view title, std::string_view body);

enum class ConnectionOutcome { page_written, not_a_callback };

// Handles one request that arrived on connection `fd`: a callback gets its result page (and
// ends the sign-in), a method other than GET gets 405. Requests that are no callback of the
// pending sign-in fail with the reason and are left unanswered.
std::expected<ConnectionOutcome, std::string> process_oauth_request(app::EventSink& events, int fd,
                                                                    std::string_view request);

}  // namespace services::auth::ely
