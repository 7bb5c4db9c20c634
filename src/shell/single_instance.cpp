/*
 * Makes the first start the owner of a Unix socket and turns each later start into a message to
 * it. acquire tries to connect before it tries to bind: a connection means a launcher is running,
 * and send_hand_over passes it the arguments and waits for one byte of value 1. Otherwise acquire
 * binds the socket and returns a Listener, whose thread polls all its connections in serve and
 * collects their bytes in receive. On the wire a message is a 4-byte length followed by what
 * encode wrote, and decode takes only exactly that form.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "env/overlay.hpp"
#include "infra/try.hpp"
#include "platform/folders.hpp"

namespace shell::single_instance {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view MAGIC = "QRNL1";
constexpr int IO_TIMEOUT_SECONDS = 5;
using Clock = std::chrono::steady_clock;

// Highest byte first, whatever the machine's own order: 258 is written as 00 00 01 02.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

bool get_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
  in.remove_prefix(4);
  return true;
}

// The length is checked against what is really there before anything is copied. On failure the
// length may already be consumed from `in`, so the caller has to give up.
bool get_bytes(std::string_view& in, std::string& out) {
  std::uint32_t len = 0;
  if (!get_u32(in, len) || in.size() < len) return false;
  out.assign(in.substr(0, len));
  in.remove_prefix(len);
  return true;
}

std::string errno_text() { return std::strerror(errno); }

bool fill_address(const fs::path& path, sockaddr_un& addr) {
  const std::string text = path.string();
  // The terminating zero must fit too, hence >=: with Linux's 108-byte sun_path the longest path
  // is 107 bytes.
  if (text.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// On Linux the send timeout also limits a connect that waits for a place in the listener's queue.
void set_timeouts(int fd) {
  timeval tv{IO_TIMEOUT_SECONDS, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE that would end the
    // process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class Ready { yes, stopped, timed_out };

// Waits until the socket is ready for `events`, the stop descriptor is readable or the time is up.
Ready wait_ready(int fd, short events, int stop, Clock::time_point until) {
  for (;;) {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a timeout of zero.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return Ready::timed_out;
    pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    const int n = ::poll(fds, stop >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Ready::timed_out;
    // Looked at before the socket, so a request to stop wins when both are ready.
    if (stop >= 0 && (fds[1].revents & POLLIN)) return Ready::stopped;
    // Errors and hang-ups count as ready as well; the send or recv that follows then reports them.
    if (fds[0].revents) return Ready::yes;
  }
}

std::unexpected<std::string> stopped() {
  return std::unexpected(std::string("single instance: the hand-over was broken off"));
}

// Sends the hand-over on a connected socket and waits for the primary's acknowledgement, all
// within the hand-over's time and never past a readable `stop`.
std::expected<void, std::string> send_hand_over(int fd, const HandOver& self, int stop) {
  // One deadline covers both sending and waiting for the answer; it does not start again between
  // the two.
  const auto until = Clock::now() + HAND_OVER_LIMIT;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string message = encode(self);
  std::string framed;
  put_u32(framed, static_cast<std::uint32_t>(message.size()));
  framed += message;
  for (std::string_view left = framed; !left.empty();) {
    const Ready ready = wait_ready(fd, POLLOUT, stop, until);
    if (ready == Ready::stopped) return stopped();
    if (ready == Ready::timed_out)
      return std::unexpected(std::string("single instance: sending the arguments timed out"));
    const ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0)
      return std::unexpected("single instance: sending the arguments failed: " + errno_text());
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  for (;;) {
    const Ready ready = wait_ready(fd, POLLIN, stop, until);
    if (ready == Ready::stopped) return stopped();
    char ack = 0;
    // A timeout is turned into 0, the same as a peer that closed without answering, and both end
    // in the error below.
    const ssize_t n = ready == Ready::yes ? ::recv(fd, &ack, 1, 0) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n != 1 || ack != 1)
      return std::unexpected("single instance: the running launcher did not answer");
    return {};
  }
}

// A socket file left behind by a launcher that died; removed only when it is ours.
void remove_stale_socket(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
    ::unlink(path.c_str());
}

}  // namespace

// One argument "a" and the folder "/" give 5 + 4 + (4 + 1) + (4 + 1) = 19 bytes; send_hand_over
// puts its own 4-byte length before them.
std::string encode(const HandOver& h) {
  std::string out(MAGIC);
  put_u32(out, static_cast<std::uint32_t>(h.args.size()));
  for (const auto& a : h.args) {
    put_u32(out, static_cast<std::uint32_t>(a.size()));
    out += a;
  }
  put_u32(out, static_cast<std::uint32_t>(h.cwd.size()));
  out += h.cwd;
  return out;
}

std::expected<HandOver, std::string> decode(std::string_view in) {
  if (!in.starts_with(MAGIC)) return std::unexpected("single instance: unknown message");
  in.remove_prefix(MAGIC.size());
  std::uint32_t count = 0;
  // Each argument needs at least its 4-byte length, so 40 remaining bytes can hold ten at most.
  // Without this test a false count would make the resize below allocate for it.
  if (!get_u32(in, count) || count > in.size() / 4)
    return std::unexpected("single instance: truncated message");
  HandOver h;
  h.args.resize(count);
  for (auto& a : h.args)
    if (!get_bytes(in, a)) return std::unexpected("single instance: truncated message");
  // Bytes left over after the folder are refused too: the message must end exactly here.
  if (!get_bytes(in, h.cwd) || !in.empty())
    return std::unexpected("single instance: truncated message");
  return h;
}

std::expected<fs::path, std::string> socket_path(std::string_view identifier) {
  const std::string name = std::string(identifier) + ".sock";
  // A relative or missing runtime folder is passed over in favour of the cache folder. Every start
  // must arrive at the same path, or it would not find the running launcher.
  if (auto runtime = env::get("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute()) {
    std::error_code ec;
    if (fs::is_directory(*runtime, ec)) return fs::path(*runtime) / name;
  }
  auto cache = platform::cache_dir();
  if (!cache) return std::unexpected("single instance: no runtime or cache folder");
  const fs::path dir = *cache / identifier;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return std::unexpected("single instance: cannot create " + dir.string() + ": " + ec.message());
  ::chmod(dir.c_str(), 0700);
  return dir / name;
}

// The deadline is set once on accepting and is not extended by arriving bytes, so a client that
// sends slowly is dropped as well. The buffer keeps an incomplete message between calls of
// receive.
struct Listener::Connection {
  int fd;
  std::chrono::steady_clock::time_point deadline;
  std::string buffer;
};

Listener::Listener(int fd, fs::path path, OnHandOver on_hand_over, ListenOptions options)
    : fd_(fd), path_(std::move(path)), on_hand_over_(std::move(on_hand_over)), options_(options) {
  // Accepted until none is waiting, so the listening socket must not block.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because serve uses the descriptors and the wake pipe at once.
  thread_ = std::thread([this] { serve(); });
}

Listener::~Listener() { close(); }

// Only the first call does the work. It must not come from on_hand_over_, which runs on the very
// thread that is joined here.
void Listener::close() {
  if (closed_.exchange(true)) return;
  // One byte wakes the serving thread; the pipe is empty, so only an interruption can stop it.
  if (wake_[1] >= 0)
    while (::write(wake_[1], "x", 1) < 0 && errno == EINTR) {
    }
  // Joined before the descriptors are closed, so that serve never polls a number that has been
  // closed or given to another file.
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  ::unlink(path_.c_str());
  for (int& end : wake_)
    if (end >= 0) ::close(end);
}

void Listener::serve() {
  using clock = std::chrono::steady_clock;
  std::deque<Connection> open;  // the longest connected first
  auto drop = [&open](std::size_t at) {
    ::close(open[at].fd);
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
  };
  std::vector<pollfd> fds;
  while (!closed_) {
    // Places 0 and 1 are the listening socket and the wake pipe; connection `at` is at 2 + at.
    // poll ignores a descriptor of -1, so a missing pipe needs no special case.
    fds.assign({{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}});
    for (const auto& connection : open) fds.push_back({connection.fd, POLLIN, 0});
    // Woken for the nearest deadline; without the wake pipe, often enough to see close().
    int timeout = wake_[0] >= 0 ? -1 : 200;
    if (!open.empty()) {
      auto nearest = open.front().deadline;
      for (const auto& connection : open) nearest = std::min(nearest, connection.deadline);
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(nearest - clock::now()).count();
      // A passed deadline gives 0, and the upper limit keeps the value within an int. With 1200 ms
      // left the wait is 1200, or 200 when there is no wake pipe.
      const int wait = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) break;
    // From the back, so that dropping one keeps the places of those still to be read.
    for (std::size_t at = open.size(); at-- > 0;)
      if (fds[2 + at].revents != 0 && !receive(open[at])) drop(at);
    const auto now = clock::now();
    for (std::size_t at = open.size(); at-- > 0;)
      if (open[at].deadline <= now) drop(at);
    // New clients are accepted only after the reading above, since they have no place in this
    // round's `fds`.
    if (!(fds[0].revents & POLLIN)) continue;
    for (;;) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) break;
      ucred peer{};
      socklen_t len = sizeof peer;
      // The kernel supplies the peer's user id, so it does not rest on anything the client sends.
      if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
          peer.uid != ::getuid()) {
        ::close(client);
        continue;
      }
      // New connections go to the back, so place 0 is the oldest: with 32 open, the 33rd takes its
      // place.
      if (open.size() >= MAX_CONNECTIONS) drop(0);
      open.push_back({client, clock::now() + options_.deadline, {}});
    }
  }
  while (!open.empty()) drop(0);
}

// Reads until the socket has no more to give, and may be called many times for one message. A
// connection brings one message at most; bytes behind it are ignored.
bool Listener::receive(Connection& connection) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    std::string& buffer = connection.buffer;
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (buffer.size() < 4) continue;
    std::uint32_t expected = 0;
    std::string_view head(buffer);
    get_u32(head, expected);
    // Checked as soon as the length is known, which keeps a client from growing the buffer far
    // beyond 1048576 bytes.
    if (expected == 0 || expected > MAX_MESSAGE_BYTES) return false;
    if (buffer.size() < 4 + std::size_t{expected}) continue;
    auto hand_over = decode(std::string_view(buffer).substr(4, expected));
    if (!hand_over) return false;
    // Taken before it is answered: a second start that was answered has been heard.
    if (on_hand_over_) on_hand_over_(std::move(*hand_over));
    const char ack = 1;
    // The result does not matter: the hand-over has been taken, and the caller drops the
    // connection either way.
    write_all(connection.fd, std::string_view(&ack, 1));
    return false;
  }
}

std::expected<std::variant<std::unique_ptr<Listener>, std::monostate>, std::string> acquire(
    const fs::path& socket, const HandOver& self, OnHandOver on_hand_over, ListenOptions options,
    int stop) {
  sockaddr_un addr{};
  if (!fill_address(socket, addr))
    return std::unexpected("single instance: socket path too long: " + socket.string());
  // The second round is for a start that found no listener but lost the bind to another one: it
  // then connects to the winner.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return std::unexpected("single instance: socket: " + errno_text());
    // A listener whose queue is full must not hold this start for good.
    set_timeouts(client);
    if (::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      auto sent = send_hand_over(client, self, stop);
      ::close(client);
      TRY(std::move(sent));
      return std::monostate{};
    }
    // Saved first, because close may change errno.
    const int connect_error = errno;
    ::close(client);
    // Refused means a socket file without a listener, which is cleared away; ENOENT means there is
    // no file yet. Both go on to bind, while any other error ends the start.
    if (connect_error == ECONNREFUSED)
      remove_stale_socket(socket);
    else if (connect_error != ENOENT)
      return std::unexpected("single instance: cannot connect to " + socket.string() + ": " +
                             std::strerror(connect_error));

    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return std::unexpected("single instance: socket: " + errno_text());
    // bind creates the socket file, and this mask leaves its group and others no access. The mask
    // belongs to the whole process, so it is put back at once.
    const mode_t old_mask = ::umask(0077);
    const int bound = ::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (bound == 0 && ::listen(server, SOMAXCONN) == 0) {
      // The constructor is private and open to this friend only, so make_unique cannot be used.
      // From here the Listener owns the descriptor.
      return std::unique_ptr<Listener>(
          new Listener(server, socket, std::move(on_hand_over), options));
    }
    const int error = errno;
    ::close(server);
    // Another first start won the race for the socket: hand over to it instead.
    if (error != EADDRINUSE)
      return std::unexpected("single instance: cannot listen on " + socket.string() + ": " +
                             std::strerror(error));
  }
  return std::unexpected("single instance: cannot reach or replace " + socket.string());
}

}  // namespace shell::single_instance
