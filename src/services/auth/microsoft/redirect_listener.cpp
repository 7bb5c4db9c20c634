#include "services/auth/microsoft/redirect_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/oauth_session.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "services/auth/ms_redirect/pages.hpp"

namespace services::auth::microsoft {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t MAX_REQUEST_LINE = 4096;
constexpr std::size_t MAX_OPEN_CONNECTIONS = 16;

std::string os_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

struct Socket {
  int fd = -1;
  explicit Socket(int f) : fd(f) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

std::expected<std::shared_ptr<Socket>, std::string> bind_listener(std::uint16_t port) {
  auto socket = std::make_shared<Socket>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket->fd < 0) return std::unexpected(os_error("socket"));
  const int yes = 1;
  ::setsockopt(socket->fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return std::unexpected(os_error("bind 127.0.0.1:" + std::to_string(port)));
  if (::listen(socket->fd, 16) != 0) return std::unexpected(os_error("listen"));
  return socket;
}

// The request line, read until its end, MAX_REQUEST_LINE bytes or the time limit; empty when
// nothing arrived in time.
std::string read_request_line(int fd, Clock::time_point until) {
  std::string data;
  char buffer[1024];
  while (data.size() < MAX_REQUEST_LINE && data.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const auto n = ::recv(fd, buffer, std::min(sizeof buffer, MAX_REQUEST_LINE - data.size()), 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string text = infra::utf8::to_lossy(data);
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

struct Answer {
  std::string status_line = "HTTP/1.1 400 Bad Request";
  std::string html;
  bool ends_sign_in = false;                                    // the callback carried a state
  std::optional<std::pair<std::string, std::string>> exchange;  // code, verifier
};

Answer answer_for(const std::string& line) {
  Answer answer;
  const RedirectLanguage language = session_language();
  answer.html = ms_redirect::error_html(language);
  if (!line.starts_with("GET ")) return answer;
  const std::string target = line.substr(4, line.find(' ', 4) - 4);
  const auto mark = target.find('?');
  if (mark == std::string::npos) return answer;
  const auto end = target.find('?', mark + 1);
  const std::string query =
      target.substr(mark + 1, end == std::string::npos ? end : end - mark - 1);
  const auto state = parse_param(query, "state");
  if (parse_param(query, "error")) {
    if (state) {
      answer.ends_sign_in = true;
      validate_callback_state(*state);
    }
    return answer;
  }
  const auto code = parse_param(query, "code");
  if (!code || !state) return answer;
  answer.ends_sign_in = true;
  const auto session = validate_callback_state(*state);
  if (!session) {
    std::cerr << "[MsAuth] Invalid or expired OAuth state\n";
    return answer;
  }
  answer.status_line = "HTTP/1.1 200 OK";
  answer.html = ms_redirect::success_html(session->language);
  answer.exchange.emplace(*code, session->verifier);
  return answer;
}

void send_all(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const auto n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the browser went away; nothing to tell it
    sent += static_cast<std::size_t>(n);
  }
}

bool is_loopback(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr) >> 24) == 127;
  if (peer.ss_family == AF_INET6)
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr);
  return false;
}

// Connections being read; shut down when the sign-in ends so no reader waits for its limit.
struct OpenConnections {
  std::mutex mutex;
  std::set<int> fds;
  std::vector<std::thread> readers;
};

void serve_connection(app::EventSink& events, int fd, Clock::time_point until,
                      std::atomic<bool>& done) {
  const std::string line = read_request_line(fd, until);
  Answer answer = answer_for(line);
  send_all(fd, html_http_response(answer.status_line, answer.html));
  if (!answer.ends_sign_in) return;
  done = true;
  if (answer.exchange) {
    auto [code, verifier] = std::move(*answer.exchange);
    std::thread([&events, code = std::move(code), verifier = std::move(verifier)] {
      if (auto result = handle_callback_internal(events, code, verifier); !result)
        std::cerr << "[MsAuth] Callback processing error: " << loggable_message(result.error())
                  << "\n";
    }).detach();
  }
}

std::expected<void, std::string> serve(app::EventSink& events, int listener,
                                       const ListenerOptions& options) {
  const auto deadline = Clock::now() + options.deadline;
  std::atomic<bool> done = false;
  OpenConnections open;
  std::expected<void, std::string> outcome{};
  while (!done) {
    if (Clock::now() >= deadline) {
      outcome = std::unexpected("OAuth callback timeout");
      break;
    }
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!is_loopback(peer)) {
      std::cerr << "[MsAuth] Rejected non-local OAuth callback\n";
      ::close(fd);
      continue;
    }
    std::lock_guard lock(open.mutex);
    if (open.fds.size() >= MAX_OPEN_CONNECTIONS) {
      ::close(fd);
      continue;
    }
    open.fds.insert(fd);
    const auto until = std::min(deadline, Clock::now() + options.read_timeout);
    open.readers.emplace_back([&events, &done, &open, fd, until] {
      serve_connection(events, fd, until, done);
      std::lock_guard inner(open.mutex);
      open.fds.erase(fd);
      ::close(fd);
    });
  }
  {
    std::lock_guard lock(open.mutex);
    for (const int fd : open.fds) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& reader : open.readers) reader.join();
  return outcome;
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
  const auto listener = TRY(bind_listener(options.port));
  return serve(events, listener->fd, options);
}

std::expected<std::string, std::string> start_ms_oauth(app::EventSink& events,
                                                       const std::optional<std::string>& language,
                                                       const ListenerOptions& options) {
  const std::string state = gen_random_str(32);
  const std::string verifier = gen_random_str(64);
  const std::string challenge = pkce_challenge(verifier);
  store_session({state, verifier, resolve_language(language)});
  std::string url = generate_ms_oauth_url(state, challenge);
  auto listener = bind_listener(options.port);
  if (!listener) {
    clear_session();
    return std::unexpected(listener.error());
  }
  std::thread([&events, listener = std::move(*listener), options] {
    if (auto result = serve(events, listener->fd, options); !result)
      std::cerr << "[MsAuth] Server error: " << result.error() << "\n";
  }).detach();
  return url;
}

}  // namespace services::auth::microsoft
