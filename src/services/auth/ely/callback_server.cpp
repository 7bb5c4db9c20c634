#include "services/auth/ely/callback_server.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <vector>

#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/unique_fd.hpp"
#include "infra/utf8.hpp"
#include "services/auth/ely/ely_config.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/ely/oauth_token.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/oauth_url.hpp"

namespace services::auth::ely {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t MAX_REQUEST_BYTES = 8192;
constexpr std::size_t MAX_OPEN_CONNECTIONS = 16;
constexpr std::string_view NOT_ALLOWED =
    "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n";

std::string system_text(int error) { return std::strerror(error); }

void emit_failure(app::EventSink& events, const std::string& message) {
  events.emit("ely-login-failed", nlohmann::json(message).dump());
}

// A write the browser no longer reads is of no consequence.
void write_ignoring_failure(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::expected<infra::UniqueFd, std::string> bind_loopback(int family, std::uint16_t port) {
  infra::UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(system_text(errno));
  // Connections of an earlier sign-in still closing must not keep the port from a new one.
  const int yes = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  int rc = 0;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    const int only_v6 = 1;
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only_v6, sizeof only_v6);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (rc != 0 || ::listen(fd.get(), 16) != 0) return std::unexpected(system_text(errno));
  return fd;
}

struct Listeners {
  infra::UniqueFd v4;
  infra::UniqueFd v6;  // not open when [::1] could not be bound
};

// A connection whose request is still arriving.
struct OpenConnection {
  infra::UniqueFd fd;
  std::string data;
  Clock::time_point until;
  bool complete() const {
    return data.size() >= MAX_REQUEST_BYTES || data.find('\n') != std::string::npos;
  }
};

int poll_timeout(Clock::time_point now, Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// True when the sign-in ended with this request.
bool finish_request(app::EventSink& events, OpenConnection& connection) {
  auto outcome = process_oauth_request(events, connection.fd.get(), connection.data);
  connection.fd = infra::UniqueFd();
  if (!outcome) {
    std::cerr << "[ElyAuth] Process: " << outcome.error() << "\n";
    return false;
  }
  return *outcome == ConnectionOutcome::page_written;
}

// Reads what the connection has sent; true when the sign-in ended with it. A connection that
// ends or stays idle without a byte is a stray and only closed.
bool read_more(app::EventSink& events, OpenConnection& connection,
               const CallbackServerOptions& options) {
  char buffer[MAX_REQUEST_BYTES];
  const auto n = ::recv(connection.fd.get(), buffer, MAX_REQUEST_BYTES - connection.data.size(), 0);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
    std::cerr << "[ElyAuth] Process: " << system_text(errno) << "\n";
    connection.fd = infra::UniqueFd();
    return false;
  }
  if (n == 0) {
    if (connection.data.empty()) {
      connection.fd = infra::UniqueFd();
      return false;
    }
    return finish_request(events, connection);
  }
  connection.data.append(buffer, static_cast<std::size_t>(n));
  if (options.on_received) options.on_received(connection.data);
  return connection.complete() && finish_request(events, connection);
}

void run_local_oauth_server(app::EventSink& events, Listeners listeners,
                            const CallbackServerOptions& options) {
  const auto deadline = Clock::now() + options.budget;
  std::vector<OpenConnection> open;
  for (;;) {
    auto now = Clock::now();
    if (now >= deadline) {
      emit_failure(events, "Время ожидания истекло.");
      return;
    }
    std::vector<pollfd> watched;
    for (const auto* l : {&listeners.v4, &listeners.v6})
      if (*l) watched.push_back({l->get(), POLLIN, 0});
    const std::size_t first_connection = watched.size();
    auto wake = deadline;
    for (const auto& c : open) {
      watched.push_back({c.fd.get(), POLLIN, 0});
      wake = std::min(wake, c.until);
    }
    const int ready = ::poll(watched.data(), watched.size(), poll_timeout(now, wake));
    if (ready < 0 && errno != EINTR) {
      std::cerr << "[ElyAuth] Accept: " << system_text(errno) << "\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    now = Clock::now();
    if (ready == 0 && open.empty() && now >= deadline) {
      emit_failure(events, "Таймаут");
      return;
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
      auto& connection = open[i];
      if (watched[first_connection + i].revents != 0) {
        if (read_more(events, connection, options)) return;
      } else if (now >= connection.until) {
        // Idle or slow: what arrived in time is the request.
        if (connection.data.empty())
          connection.fd = infra::UniqueFd();
        else if (finish_request(events, connection))
          return;
      }
    }
    std::erase_if(open, [](const OpenConnection& c) { return !c.fd; });
    for (std::size_t i = 0; i < first_connection; ++i) {
      if ((watched[i].revents & POLLIN) == 0) continue;
      infra::UniqueFd fd(::accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
          std::cerr << "[ElyAuth] Accept: " << system_text(errno) << "\n";
        continue;
      }
      if (open.size() >= MAX_OPEN_CONNECTIONS) continue;  // closed unanswered
      open.push_back({std::move(fd), {}, std::min(deadline, now + options.read_timeout)});
    }
  }
}

}  // namespace

std::optional<std::string> parse_query_param(std::string_view query, std::string_view name) {
  return microsoft::parse_param(query, name);
}

std::string html_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string html_response(std::string_view title, std::string_view body) {
  const std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                           html_escape(title) + "</title></head><body>" + std::string(body) +
                           "</body></html>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: "
         "close\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\n\r\n" + page;
}

std::string generate_oauth2_url(std::string_view state) {
  using infra::api_base::percent_encode;
  return infra::endpoints::url(infra::endpoints::ELY_ACCOUNT) +
         "/oauth2/v1?client_id=" + percent_encode(client_id()) +
         "&redirect_uri=" + percent_encode(REDIRECT_URI) +
         "&response_type=code&scope=" + percent_encode(SCOPE) + "&state=" + percent_encode(state);
}

std::expected<ConnectionOutcome, std::string> process_oauth_request(app::EventSink& events, int fd,
                                                                    std::string_view request) {
  const std::string text = infra::utf8::to_lossy(request.substr(0, MAX_REQUEST_BYTES));
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.starts_with("GET ")) {
    write_ignoring_failure(fd, NOT_ALLOWED);
    return ConnectionOutcome::not_a_callback;
  }
  const auto target_end = line.find(' ', 4);
  const std::string target =
      line.substr(4, target_end == std::string::npos ? target_end : target_end - 4);
  const auto mark = target.find('?');
  if (mark == std::string::npos) return std::unexpected(std::string("No Query"));
  const auto query_end = target.find('?', mark + 1);
  const std::string query =
      target.substr(mark + 1, query_end == std::string::npos ? query_end : query_end - mark - 1);

  if (const auto error = parse_query_param(query, "error")) {
    // Any page can send the browser here; only Ely.by's answer to this sign-in may end it.
    const auto state = parse_query_param(query, "state");
    if (!state || !oauth_state_matches(*state))
      return std::unexpected(std::string("Error callback without the pending state ignored"));
    const std::string m =
        "Ely.by: " + *error + " — " + parse_query_param(query, "error_description").value_or("");
    emit_failure(events, m);
    write_ignoring_failure(fd,
                           html_response("Ошибка", "<h3>Ошибка</h3><p>" + html_escape(m) + "</p>"));
    return ConnectionOutcome::page_written;
  }
  const auto code = parse_query_param(query, "code");
  if (!code) return std::unexpected(std::string("No code"));
  const auto state = parse_query_param(query, "state");
  if (!state) return std::unexpected(std::string("No state"));
  if (auto done = handle_oauth_callback_internal(events, *code, *state); done) {
    write_ignoring_failure(
        fd, html_response("Готово",
                          "<h3>Авторизация завершена.</h3><p>Можно закрыть эту вкладку и "
                          "вернуться в лаунчер.</p>"));
  } else {
    std::cerr << "[ElyAuth] Callback error: " << done.error() << "\n";
    emit_failure(events, done.error());
    write_ignoring_failure(fd, html_response("Ошибка", "<h3>Ошибка входа</h3><p>" +
                                                           html_escape(done.error()) + "</p>"));
  }
  return ConnectionOutcome::page_written;
}

std::expected<std::string, std::string> start_ely_oauth(app::EventSink& events,
                                                        const CallbackServerOptions& options) {
  const std::string state = gen_random_str(32);
  store_oauth_state(state);
  Listeners listeners;
  if (auto v4 = bind_loopback(AF_INET, options.port); v4) {
    listeners.v4 = std::move(*v4);
  } else {
    const std::string m = "Порт " + std::to_string(options.port) + " занят: " + v4.error();
    std::cerr << "[ElyAuth] " << m << "\n";
    emit_failure(events, m);
    take_oauth_state();
    return std::unexpected(m);
  }
  if (auto v6 = bind_loopback(AF_INET6, options.port)) listeners.v6 = std::move(*v6);
  try {
    std::thread([&events, listeners = std::move(listeners), options]() mutable {
      run_local_oauth_server(events, std::move(listeners), options);
    }).detach();
  } catch (const std::system_error& e) {
    take_oauth_state();
    return std::unexpected("Не удалось запустить приём ответа Ely.by: " + std::string(e.what()));
  }
  return generate_oauth2_url(state);
}

}  // namespace services::auth::ely
