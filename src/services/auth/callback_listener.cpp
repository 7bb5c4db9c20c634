#include "services/auth/callback_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <system_error>
#include <thread>
#include <vector>

#include "infra/try.hpp"
#include "infra/utf8.hpp"

namespace services::auth {
namespace {

using Clock = std::chrono::steady_clock;

std::string system_text(int error) { return std::strerror(error); }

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
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // A long queue: connections past the bound are taken in and let go, not left to time out.
  if (rc != 0 || ::listen(fd.get(), SOMAXCONN) != 0) return std::unexpected(system_text(errno));
  return fd;
}

bool is_loopback(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr) >> 24) == 127;
  if (peer.ss_family == AF_INET6)
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr);
  return false;
}

// A connection whose request is still arriving.
struct Pending {
  infra::UniqueFd fd;
  std::string data;
  Clock::time_point until;
};

int poll_timeout(Clock::time_point now, Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Takes in what the kernel already holds of the request's rest, so that closing sends the end
// of the answer rather than a reset.
void drain_unread(int fd) {
  char buffer[4096];
  for (int i = 0; i < 16; ++i)
    if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return;
}

class Server {
 public:
  Server(const CallbackLimits& limits, const RequestHandler& handle)
      : limits_(limits), handle_(handle) {}

  ListenEnd serve(const CallbackPorts& ports, const StopSignal* stop) {
    const auto deadline = Clock::now() + limits_.budget;
    for (;;) {
      auto now = Clock::now();
      if (now >= deadline) return ListenEnd::budget_spent;
      // Negative descriptors (no stop signal, no IPv6 socket) are passed over by poll.
      std::vector<pollfd> watched{{stop ? stop->fd() : -1, POLLIN, 0},
                                  {ports.v4.get(), POLLIN, 0},
                                  {ports.v6.get(), POLLIN, 0}};
      constexpr std::size_t first_connection = 3;
      auto wake = deadline;
      for (const auto& c : open_) {
        watched.push_back({c.fd.get(), POLLIN, 0});
        wake = std::min(wake, c.until);
      }
      const int ready = ::poll(watched.data(), watched.size(), poll_timeout(now, wake));
      if (ready < 0) {
        if (errno == EINTR) continue;
        std::cerr << limits_.log_tag << " Accept: " << system_text(errno) << "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      if (watched[0].revents != 0) return ListenEnd::stopped;
      now = Clock::now();
      if (ready == 0 && open_.empty() && now >= deadline) return ListenEnd::wait_ran_out;
      for (std::size_t i = 0; i < open_.size(); ++i) {
        if (watched[first_connection + i].revents != 0) {
          if (read_more(open_[i])) return ListenEnd::sign_in_over;
        } else if (now >= open_[i].until && expire(open_[i])) {
          return ListenEnd::sign_in_over;
        }
      }
      std::erase_if(open_, [](const Pending& c) { return !c.fd; });
      for (const std::size_t i : {1u, 2u})
        if (watched[i].revents != 0)
          accept_ready(watched[i].fd, std::min(deadline, now + limits_.read_deadline));
    }
  }

 private:
  // True when the request ended the sign-in.
  bool finish(Pending& connection) {
    const RequestVerdict verdict = handle_(connection.fd.get(), connection.data);
    drain_unread(connection.fd.get());
    connection.fd = infra::UniqueFd();
    return verdict == RequestVerdict::sign_in_over;
  }

  // What arrived in time is the request; a connection that sent nothing is only closed.
  bool expire(Pending& connection) {
    if (!connection.data.empty()) return finish(connection);
    connection.fd = infra::UniqueFd();
    return false;
  }

  bool read_more(Pending& connection) {
    char buffer[8192];
    const std::size_t room =
        std::min(sizeof buffer, limits_.max_request_bytes - connection.data.size());
    const auto n = ::recv(connection.fd.get(), buffer, room, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
      std::cerr << limits_.log_tag << " Process: " << system_text(errno) << "\n";
      connection.fd = infra::UniqueFd();
      return false;
    }
    if (n == 0) return expire(connection);
    connection.data.append(buffer, static_cast<std::size_t>(n));
    if (limits_.on_received) limits_.on_received(connection.data);
    const bool complete = connection.data.size() >= limits_.max_request_bytes ||
                          connection.data.find('\n') != std::string::npos;
    return complete && finish(connection);
  }

  void accept_ready(int listener, Clock::time_point until) {
    // At most a bound's worth per wake, so the connections already in are read in between.
    for (std::size_t taken = 0; taken < MAX_CALLBACK_CONNECTIONS; ++taken) {
      sockaddr_storage peer{};
      socklen_t size = sizeof peer;
      infra::UniqueFd fd(::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size,
                                   SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          std::cerr << limits_.log_tag << " Accept: " << system_text(errno) << "\n";
        return;
      }
      if (!is_loopback(peer)) {
        std::cerr << limits_.log_tag << " Rejected non-local OAuth callback\n";
        continue;
      }
      if (open_.size() >= MAX_CALLBACK_CONNECTIONS) open_.pop_front();  // closed unanswered
      open_.push_back({std::move(fd), {}, until});
    }
  }

  const CallbackLimits& limits_;
  const RequestHandler& handle_;
  std::deque<Pending> open_;  // oldest first
};

}  // namespace

std::expected<CallbackPorts, std::string> bind_callback_ports(std::uint16_t port, AlsoIpv6 ipv6) {
  CallbackPorts ports;
  auto v4 = TRY(bind_loopback(AF_INET, port));
  ports.v4 = std::move(v4);
  if (ipv6 == AlsoIpv6::yes)
    if (auto v6 = bind_loopback(AF_INET6, port)) ports.v6 = std::move(*v6);
  return ports;
}

std::expected<StopSignal, std::string> StopSignal::create() {
  infra::UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd) return std::unexpected(system_text(errno));
  return StopSignal(std::move(fd));
}

void StopSignal::raise() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(fd_.get(), &one, sizeof one);
}

ListenEnd serve_callbacks(const CallbackPorts& ports, const CallbackLimits& limits,
                          const RequestHandler& handle, const StopSignal* stop) {
  return Server(limits, handle).serve(ports, stop);
}

std::string request_line(std::string_view request) {
  const std::string text = infra::utf8::to_lossy(request);
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> request_query(std::string_view get_line) {
  const std::string_view rest = get_line.substr(std::min<std::size_t>(4, get_line.size()));
  const std::string_view target = rest.substr(0, rest.find(' '));
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  const std::string_view query = target.substr(mark + 1);
  return std::string(query.substr(0, query.find('?')));
}

void write_ignoring_failure(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

struct ListenerSlot::Running {
  explicit Running(StopSignal s) : stop(std::move(s)) {}
  StopSignal stop;
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
};

std::unique_lock<std::mutex> ListenerSlot::end_running() {
  std::unique_lock held(mutex_);
  if (const auto running = std::exchange(running_, nullptr)) {
    running->stop.raise();
    std::unique_lock lock(running->mutex);
    running->changed.wait(lock, [&] { return running->ended; });
  }
  return held;
}

std::expected<void, std::string> ListenerSlot::run(
    const std::unique_lock<std::mutex>&, std::move_only_function<void(const StopSignal&)> listen) {
  auto stop = TRY(StopSignal::create());
  auto running = std::make_shared<Running>(std::move(stop));
  try {
    std::thread([running, listen = std::move(listen)]() mutable {
      listen(running->stop);
      listen = nullptr;  // the sockets it holds are closed before the next start binds the port
      {
        std::lock_guard lock(running->mutex);
        running->ended = true;
      }
      running->changed.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  running_ = std::move(running);
  return {};
}

}  // namespace services::auth
