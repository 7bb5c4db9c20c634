/*
 * Runs the Ely.by browser sign-in from the authorize URL to the result page. start_ely_oauth ends
 * an earlier listener, stores a new state, binds the ports and starts a listener thread, then
 * returns the URL. On that thread each request passes through handle_request to
 * process_oauth_request, which checks the state, has the code exchanged and writes the page. The
 * state must be stored before the listener runs, as callbacks are compared with it. The event sink
 * is held by reference and must outlive the listener.
 */
#include "services/auth/ely/callback_server.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "services/auth/callback_listener.hpp"
#include "services/auth/ely/ely_config.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/ely/oauth_token.hpp"
#include "services/auth/held_events.hpp"
#include "services/auth/html_escape.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/oauth_url.hpp"

namespace services::auth::ely {
namespace {

constexpr std::size_t MAX_REQUEST_BYTES = 8192;
constexpr std::string_view NOT_ALLOWED =
    "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n";

ListenerSlot running_listener;

// The payload is a JSON string, quotes included. dump() throws on invalid UTF-8, so `message` must
// be valid.
void emit_failure(app::EventSink& events, const std::string& message) {
  events.emit("ely-login-failed", nlohmann::json(message).dump());
}

// A callback another page sent the browser with, carrying no state or not this sign-in's.
ConnectionOutcome refuse_foreign_callback(int fd) {
  write_ignoring_failure(fd,
                         html_response("Ошибка", "<h3>Ошибка входа</h3><p>Некорректный state</p>"));
  return ConnectionOutcome::foreign_callback;
}

RequestVerdict handle_request(app::EventSink& events, int fd, std::string_view request) {
  const auto outcome = process_oauth_request(events, fd, request);
  if (!outcome) {
    std::cerr << "[ElyAuth] Process: " << outcome.error() << "\n";
  } else if (*outcome == ConnectionOutcome::foreign_callback) {
    std::cerr << "[ElyAuth] Callback without the pending state ignored\n";
  } else if (*outcome == ConnectionOutcome::page_written) {
    // A failed code exchange also reports page_written, so it ends the sign-in too. Errors,
    // foreign callbacks and other methods fall through, and the listener goes on waiting.
    return RequestVerdict::sign_in_over;
  }
  return RequestVerdict::keep_waiting;
}

void run_local_oauth_server(app::EventSink& events, const CallbackPorts& ports,
                            const CallbackServerOptions& options, const StopSignal& stop) {
  // The values are matched to the fields by position. The budget and the read timeout have the
  // same type, so swapping them would still compile.
  const CallbackLimits limits{options.budget, options.read_timeout, MAX_REQUEST_BYTES, "[ElyAuth]",
                              options.on_received};
  const RequestHandler handle = [&events](int fd, std::string_view request) {
    return handle_request(events, fd, request);
  };
  switch (serve_callbacks(ports, limits, handle, &stop)) {
    case ListenEnd::wait_ran_out:
      emit_failure(events, "Таймаут");
      break;
    case ListenEnd::budget_spent:
      emit_failure(events, "Время ожидания истекло.");
      break;
    case ListenEnd::sign_in_over:
    case ListenEnd::stopped:  // a new start took over, as a cancel: nothing to tell
      break;
  }
}

}  // namespace

std::optional<std::string> parse_query_param(std::string_view query, std::string_view name) {
  return microsoft::parse_param(query, name);
}

std::string html_response(std::string_view title, std::string_view body) {
  const std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                           html_escape(title) + "</title></head><body>" + std::string(body) +
                           "</body></html>";
  // Content-Length counts bytes, not characters: the six letters of "Готово" add 12 in UTF-8.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: "
         "close\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\n\r\n" + page;
}

std::string generate_oauth2_url(std::string_view state) {
  using infra::api_base::percent_encode;
  // Each value is encoded by itself, so a "&" or "=" inside one cannot split the query.
  return infra::endpoints::url(infra::endpoints::ELY_ACCOUNT) +
         "/oauth2/v1?client_id=" + percent_encode(client_id()) +
         "&redirect_uri=" + percent_encode(REDIRECT_URI) +
         "&response_type=code&scope=" + percent_encode(SCOPE) + "&state=" + percent_encode(state);
}

std::expected<ConnectionOutcome, std::string> process_oauth_request(app::EventSink& events, int fd,
                                                                    std::string_view request) {
  const std::string line = request_line(request.substr(0, MAX_REQUEST_BYTES));
  if (!line.starts_with("GET ")) {
    write_ignoring_failure(fd, NOT_ALLOWED);
    return ConnectionOutcome::not_a_callback;
  }
  const auto found = request_query(line);
  // A request such as "GET /favicon.ico HTTP/1.1" ends here; handle_request logs the reason and
  // keeps waiting.
  if (!found) return std::unexpected(std::string("No Query"));
  const std::string& query = *found;

  // Any page can send the browser here: only this sign-in's state may end it.
  const auto state = parse_query_param(query, "state");
  if (const auto error = parse_query_param(query, "error")) {
    if (!state || !oauth_state_matches(*state)) return refuse_foreign_callback(fd);
    // With "error=access_denied" and no description, the text is "Ely.by: access_denied — ". It
    // comes from the query, so it is escaped for the page, while the event gets it unescaped.
    const std::string m =
        "Ely.by: " + *error + " — " + parse_query_param(query, "error_description").value_or("");
    write_ignoring_failure(fd,
                           html_response("Ошибка", "<h3>Ошибка</h3><p>" + html_escape(m) + "</p>"));
    emit_failure(events, m);
    return ConnectionOutcome::page_written;
  }
  const auto code = parse_query_param(query, "code");
  if (!code) return std::unexpected(std::string("No code"));
  // The state is taken only once a code is present, so a callback without a code does not use it
  // up.
  if (!state || !take_oauth_state_matching(*state)) return refuse_foreign_callback(fd);
  // Events of the exchange go to `held` and are released only after the browser has been sent its
  // page.
  HeldEvents held(events);
  if (auto done = complete_oauth_sign_in(held, *code); done) {
    write_ignoring_failure(
        fd, html_response("Готово",
                          "<h3>Авторизация завершена.</h3><p>Можно закрыть эту вкладку и "
                          "вернуться в лаунчер.</p>"));
  } else {
    std::cerr << "[ElyAuth] Callback error: " << done.error() << "\n";
    write_ignoring_failure(fd, html_response("Ошибка", "<h3>Ошибка входа</h3><p>" +
                                                           html_escape(done.error()) + "</p>"));
    emit_failure(events, done.error());
  }
  held.release();
  return ConnectionOutcome::page_written;
}

std::expected<std::string, std::string> start_ely_oauth(app::EventSink& events,
                                                        const CallbackServerOptions& options) {
  // The lock is held until this function returns, so two starts cannot mix their states and ports.
  // Ending the old listener first also frees the port for the bind below.
  auto held = running_listener.end_running();
  const std::string state = gen_random_str(32);
  store_oauth_state(state);
  auto ports = bind_callback_ports(options.port, AlsoIpv6::yes);
  if (!ports) {
    const std::string m = "Порт " + std::to_string(options.port) + " занят: " + ports.error();
    std::cerr << "[ElyAuth] " << m << "\n";
    emit_failure(events, m);
    take_oauth_state();
    return std::unexpected(m);
  }
  // The sockets move into the closure and so live as long as it does; `options` is copied because
  // the caller's object may be gone by then.
  auto started = running_listener.run(
      held, [&events, ports = std::move(*ports), options](const StopSignal& stop) {
        run_local_oauth_server(events, ports, options, stop);
      });
  if (!started) {
    take_oauth_state();
    return std::unexpected("Не удалось запустить приём ответа Ely.by: " + started.error());
  }
  return generate_oauth2_url(state);
}

// The wait happens inside end_running; the lock is dropped on return, so a later start can
// proceed.
void end_ely_listener() { auto held = running_listener.end_running(); }

}  // namespace services::auth::ely
