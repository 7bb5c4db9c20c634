/*
 * Runs the local HTTP side of a Microsoft sign-in, from the authorize URL to the page and event
 * that report its end. start_ms_oauth stores the pending session, binds the port and hands serve
 * to the listener's thread, while run_server serves in the caller's own call. handle_redirect
 * either answers with the error page and keeps waiting, or takes the session out of its slot and
 * ends the sign-in. The event sink is held by reference throughout, so it must outlive the
 * listener.
 */
#include "services/auth/microsoft/redirect_listener.hpp"

#include <iostream>

#include "infra/try.hpp"
#include "services/auth/callback_listener.hpp"
#include "services/auth/held_events.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/oauth_session.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "services/auth/microsoft/token_chain.hpp"
#include "services/auth/ms_redirect/pages.hpp"

namespace services::auth::microsoft {
namespace {

constexpr std::size_t MAX_REQUEST_LINE = 4096;

ListenerSlot running_listener;

// The pending sign-in's callback: a code to exchange, or Microsoft's error.
struct Callback {
  // Moved out of the slot, so the verifier and the language remain at hand once the slot is empty.
  OAuthSession session;
  // Empty when Microsoft reported an error. handle_redirect decides by this field and not by the
  // error text, which "error=" in the query would leave empty.
  std::optional<std::string> code;
  std::string error;
  std::string description;
};

// The callback of the pending sign-in, taken out of the slot; none for any other request.
std::optional<Callback> pending_callback(const std::string& line) {
  if (!line.starts_with("GET ")) return std::nullopt;
  const auto query = request_query(line);
  if (!query) return std::nullopt;
  const auto state = parse_param(*query, "state");
  auto error = parse_param(*query, "error");
  auto code = parse_param(*query, "code");
  // Checked before the state is used up: a request with the right state but neither a code nor an
  // error leaves the sign-in pending.
  if (!state || (!error && !code)) return std::nullopt;
  // Any local page can send the browser here: only the pending state ends the sign-in.
  auto session = validate_callback_state(*state);
  if (!session) {
    std::cerr << "[MsAuth] Invalid or expired OAuth state\n";
    return std::nullopt;
  }
  // An error wins when the query carries both, so the code beside it is not exchanged.
  if (error)
    return Callback{std::move(*session), std::nullopt, std::move(*error),
                    parse_param(*query, "error_description").value_or("")};
  return Callback{std::move(*session), std::move(code), {}, {}};
}

// A browser that has already closed the connection does not change how the sign-in ends: the event
// still goes out.
void write_page(int fd, std::string_view status_line, const std::string& html) {
  write_ignoring_failure(fd, html_http_response(status_line, html));
}

void emit_failure(app::EventSink& events, std::string_view reason, const std::string& message) {
  events.emit(MsLoginFailedPayload::event_name,
              json::write_compact(MsLoginFailedPayload{std::string(reason), message}));
}

// A sign-in that ended without an account: the line, the browser's page, the page's event.
void tell_failure(app::EventSink& events, int fd, RedirectLanguage language,
                  ms_redirect::Failure failure, const std::string& message) {
  const std::string shown = loggable_message(message);
  std::cerr << "[MsAuth] Callback processing error: " << shown << "\n";
  write_page(fd, "HTTP/1.1 400 Bad Request", ms_redirect::failure_html(language, failure, shown));
  emit_failure(events,
               failure == ms_redirect::Failure::declined       ? "declined"
               : failure == ms_redirect::Failure::no_minecraft ? "no_minecraft"
                                                               : "failed",
               shown);
}

// The browser waits for the exchange, so its page says how the sign-in really ended.
RequestVerdict handle_redirect(app::EventSink& events, int fd, std::string_view request) {
  // For the error page, whose request yields no session to take a language from; a matched
  // callback brings its own.
  const RedirectLanguage pending = session_language();
  auto callback = pending_callback(request_line(request));
  if (!callback) {
    write_page(fd, "HTTP/1.1 400 Bad Request", ms_redirect::error_html(pending));
    return RequestVerdict::keep_waiting;
  }
  const RedirectLanguage language = callback->session.language;
  if (!callback->code) {
    const bool declined = callback->error == "access_denied";
    tell_failure(events, fd, language,
                 declined ? ms_redirect::Failure::declined : ms_redirect::Failure::other,
                 declined ? std::string(SIGN_IN_DECLINED)
                          : "Microsoft: " + callback->error + " — " + callback->description);
    return RequestVerdict::sign_in_over;
  }
  // The exchange emits into held, and release is called only after the page has been written. A
  // failure's event goes straight to events, since tell_failure writes its page first.
  HeldEvents held(events);
  if (auto done = handle_callback_internal(held, *callback->code, callback->session.verifier))
    write_page(fd, "HTTP/1.1 200 OK", ms_redirect::success_html(language));
  else
    tell_failure(events, fd, language,
                 done.error() == NO_MINECRAFT ? ms_redirect::Failure::no_minecraft
                                              : ms_redirect::Failure::other,
                 done.error());
  held.release();
  return RequestVerdict::sign_in_over;
}

std::expected<void, std::string> serve(app::EventSink& events, const CallbackPorts& ports,
                                       const ListenerOptions& options, const StopSignal* stop) {
  const CallbackLimits limits{options.deadline, options.read_timeout, MAX_REQUEST_LINE, "[MsAuth]"};
  const RequestHandler handle = [&events](int fd, std::string_view request) {
    return handle_redirect(events, fd, request);
  };
  // Only running out of time is announced here. handle_redirect has already reported a finished
  // sign-in, and a stopped listener ends without an event, so both count as success.
  switch (serve_callbacks(ports, limits, handle, stop)) {
    case ListenEnd::wait_ran_out:
    case ListenEnd::budget_spent:
      emit_failure(events, "timed_out", std::string(SIGN_IN_TIMED_OUT));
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

// Content-Length counts bytes, not letters: "Вход" is 4 letters but 8 bytes in UTF-8. The policy
// allows inline styles and blocks scripts, images and outside resources, so a page must do without
// them.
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

// Stores no session itself: with none pending, no request can match, and serving goes on until its
// limits end it.
std::expected<void, std::string> run_server(app::EventSink& events,
                                            const ListenerOptions& options) {
  const auto ports = TRY(bind_redirect_port(options.port));
  return serve(events, ports, options, nullptr);
}

std::expected<std::string, std::string> start_ms_oauth(app::EventSink& events,
                                                       const std::optional<std::string>& language,
                                                       const ListenerOptions& options) {
  // The earlier listener has to end first, as it may hold the same port. What end_running returns
  // is kept until run takes it below.
  auto held = running_listener.end_running();
  const std::string state = gen_random_str(32);
  // PKCE allows a verifier of 43 to 128 characters, so a new length must stay in that range.
  const std::string verifier = gen_random_str(64);
  const std::string challenge = pkce_challenge(verifier);
  // Stored before the listener starts, so that even the first request finds it. Each failure below
  // has to clear it again.
  store_session({state, verifier, resolve_language(language)});
  std::string url = generate_ms_oauth_url(state, challenge);
  // Bound here and not on the listener's thread, so a port that is taken fails this call instead
  // of only reaching the log, and the URL is given out only once the port is bound.
  auto ports = bind_redirect_port(options.port);
  if (!ports) {
    clear_session();
    return std::unexpected(ports.error());
  }
  // The listener's function owns the ports and a copy of the options, as it runs on after this
  // call has returned.
  auto started = running_listener.run(
      held, [&events, ports = std::move(*ports), options](const StopSignal& stop) {
        // No caller is left to take the result, so it is logged; serve has already emitted the
        // event for a timeout.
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
