#include "services/auth/microsoft/redirect_listener.hpp"

#include <iostream>
#include <system_error>
#include <thread>

#include "infra/try.hpp"
#include "services/auth/callback_listener.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/oauth_session.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "services/auth/ms_redirect/pages.hpp"

namespace services::auth::microsoft {
namespace {

constexpr std::size_t MAX_REQUEST_LINE = 4096;

ListenerSlot running_listener;

struct Answer {
  std::string status_line = "HTTP/1.1 400 Bad Request";
  std::string html;
  bool ends_sign_in = false;                                    // the callback carried the state
  std::optional<std::pair<std::string, std::string>> exchange;  // code, verifier
};

Answer answer_for(const std::string& line) {
  Answer answer;
  const RedirectLanguage language = session_language();
  answer.html = ms_redirect::error_html(language);
  if (!line.starts_with("GET ")) return answer;
  const auto query = request_query(line);
  if (!query) return answer;
  const auto state = parse_param(*query, "state");
  const bool declined = parse_param(*query, "error").has_value();
  const auto code = parse_param(*query, "code");
  if (!state || (!declined && !code)) return answer;
  // Any local page can send the browser here: only the pending state ends the sign-in.
  const auto session = validate_callback_state(*state);
  if (!session) {
    std::cerr << "[MsAuth] Invalid or expired OAuth state\n";
    return answer;
  }
  answer.ends_sign_in = true;
  if (declined) return answer;
  answer.status_line = "HTTP/1.1 200 OK";
  answer.html = ms_redirect::success_html(session->language);
  answer.exchange.emplace(*code, session->verifier);
  return answer;
}

void start_exchange(app::EventSink& events, std::string code, std::string verifier) {
  try {
    std::thread([&events, code = std::move(code), verifier = std::move(verifier)] {
      if (auto result = handle_callback_internal(events, code, verifier); !result)
        std::cerr << "[MsAuth] Callback processing error: " << loggable_message(result.error())
                  << "\n";
    }).detach();
  } catch (const std::system_error& e) {
    std::cerr << "[MsAuth] Callback processing error: " << e.what() << "\n";
  }
}

RequestVerdict handle_redirect(app::EventSink& events, int fd, std::string_view request) {
  Answer answer = answer_for(request_line(request));
  write_ignoring_failure(fd, html_http_response(answer.status_line, answer.html));
  if (answer.exchange) start_exchange(events, answer.exchange->first, answer.exchange->second);
  return answer.ends_sign_in ? RequestVerdict::sign_in_over : RequestVerdict::keep_waiting;
}

std::expected<void, std::string> serve(app::EventSink& events, const CallbackPorts& ports,
                                       const ListenerOptions& options, const StopSignal* stop) {
  const CallbackLimits limits{options.deadline, options.read_timeout, MAX_REQUEST_LINE, "[MsAuth]"};
  const RequestHandler handle = [&events](int fd, std::string_view request) {
    return handle_redirect(events, fd, request);
  };
  switch (serve_callbacks(ports, limits, handle, stop)) {
    case ListenEnd::wait_ran_out:
    case ListenEnd::budget_spent:
      return std::unexpected("OAuth callback timeout");
    case ListenEnd::sign_in_over:
    case ListenEnd::stopped:
      break;
  }
  return {};
}

std::expected<CallbackPorts, std::string> bind_redirect_port(std::uint16_t port) {
  auto ports = bind_callback_ports(port, AlsoIpv6::no);
  if (!ports)
    return std::unexpected("bind 127.0.0.1:" + std::to_string(port) + ": " + ports.error());
  return ports;
}

}  // namespace

std::string html_http_response(std::string_view status_line, const std::string& html) {
  return std::string(status_line) +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(html.size()) +
         "\r\nConnection: close\r\nCache-Control: no-store\r\nX-Content-Type-Options: "
         "nosniff\r\nX-Frame-Options: DENY\r\nReferrer-Policy: no-referrer\r\n"
         "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; img-src "
         "'none'; script-src 'none'\r\n\r\n" +
         html;
}

std::expected<void, std::string> run_server(app::EventSink& events,
                                            const ListenerOptions& options) {
  const auto ports = TRY(bind_redirect_port(options.port));
  return serve(events, ports, options, nullptr);
}

std::expected<std::string, std::string> start_ms_oauth(app::EventSink& events,
                                                       const std::optional<std::string>& language,
                                                       const ListenerOptions& options) {
  auto held = running_listener.end_running();
  const std::string state = gen_random_str(32);
  const std::string verifier = gen_random_str(64);
  const std::string challenge = pkce_challenge(verifier);
  store_session({state, verifier, resolve_language(language)});
  std::string url = generate_ms_oauth_url(state, challenge);
  auto ports = bind_redirect_port(options.port);
  if (!ports) {
    clear_session();
    return std::unexpected(ports.error());
  }
  auto started = running_listener.run(
      held, [&events, ports = std::move(*ports), options](const StopSignal& stop) {
        if (auto result = serve(events, ports, options, &stop); !result)
          std::cerr << "[MsAuth] Server error: " << result.error() << "\n";
      });
  if (!started) {
    clear_session();
    return std::unexpected(started.error());
  }
  return url;
}

void end_ms_listener() { auto held = running_listener.end_running(); }

}  // namespace services::auth::microsoft
