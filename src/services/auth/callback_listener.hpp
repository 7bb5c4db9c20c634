#pragma once
// The loopback HTTP listener both browser sign-ins wait on: it reads the request line of several
// connections at once on one thread, each within its own deadline, and hands every request to
// the sign-in until one of them ends it. A new start ends the listener of the start before.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "infra/unique_fd.hpp"

namespace services::auth {

// Connections read at once: the browser's redirect comes with preconnects and a favicon. Past
// the bound the connection waiting longest is let go unanswered, so a crowd of silent or slow
// connections cannot keep the redirect out.
inline constexpr std::size_t MAX_CALLBACK_CONNECTIONS = 16;

enum class AlsoIpv6 { no, yes };

// The listening sockets: 127.0.0.1, and [::1] when asked for and it can be bound.
struct CallbackPorts {
  infra::UniqueFd v4;
  infra::UniqueFd v6;
};

// Fails with the system's text when 127.0.0.1 cannot be bound.
std::expected<CallbackPorts, std::string> bind_callback_ports(std::uint16_t port, AlsoIpv6 ipv6);

struct CallbackLimits {
  // Waiting for connections, from the start.
  std::chrono::milliseconds budget;
  // One connection, from its accept, to send its request line; what came by then is its request.
  std::chrono::milliseconds read_deadline;
  // A request is at most this many bytes; reading ends at the first line end.
  std::size_t max_request_bytes;
  // Prefix of the diagnostic lines, such as "[MsAuth]".
  std::string_view log_tag;
  // Told what a connection has sent so far, each time more arrives.
  std::function<void(std::string_view received)> on_received{};
};

enum class RequestVerdict { keep_waiting, sign_in_over };
// Answers one request on connection `fd` (closed afterwards).
using RequestHandler = std::function<RequestVerdict(int fd, std::string_view request)>;

enum class ListenEnd { sign_in_over, wait_ran_out, budget_spent, stopped };

// Tells a running listener to end.
class StopSignal {
 public:
  static std::expected<StopSignal, std::string> create();
  void raise() const;
  int fd() const { return fd_.get(); }

 private:
  explicit StopSignal(infra::UniqueFd fd) : fd_(std::move(fd)) {}
  infra::UniqueFd fd_;
};

// Serves until a request ends the sign-in, the budget passes or `stop` is raised; every
// connection still open is then closed unanswered.
ListenEnd serve_callbacks(const CallbackPorts& ports, const CallbackLimits& limits,
                          const RequestHandler& handle, const StopSignal* stop = nullptr);

// The first line of a request, invalid UTF-8 replaced, without its line end.
std::string request_line(std::string_view request);
// The query of a "GET " request line: the target's text between its first "?" and the next
// "?" or its end (the path is not looked at); none when the target has no "?".
std::optional<std::string> request_query(std::string_view get_line);

// Writes what the connection takes at once (a fresh one takes a whole result page); a peer that
// does not read loses the rest and cannot hold the listener.
void write_ignoring_failure(int fd, std::string_view bytes);

// The one running listener of a sign-in.
class ListenerSlot {
 public:
  // Ends the running listener, as a cancel would (no answer, no event), and waits until it has
  // let its port go. The lock keeps other starts out until the next listener runs.
  [[nodiscard]] std::unique_lock<std::mutex> end_running();
  // Runs `listen` on a thread of its own as the running listener; fails with the system's text
  // when it cannot be started.
  std::expected<void, std::string> run(const std::unique_lock<std::mutex>& held,
                                       std::move_only_function<void(const StopSignal&)> listen);

 private:
  struct Running;
  std::mutex mutex_;
  std::shared_ptr<Running> running_;
};

}  // namespace services::auth
