/*
 * Runs an HTTP server on a loopback port whose replies are scripted per method and path, with ways
 * to delay, cut, stall, reset or drop them. Every request passes through State::handle, which logs
 * it, counts it as in flight, picks the reply by route and hands the body to httplib, often as a
 * provider that runs after handle has returned. The log, routes and counters are shared between
 * httplib's workers and the test's thread under one mutex, and one condition variable announces
 * changes of the in-flight count and the stop. The destructor raises the stop flag before it
 * joins, so that sleeping replies end.
 */
#include "fakes/fake_server.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fakes {
namespace {

// Both ranges are given with their ends, so strings of different length compare unequal. The casts
// matter because tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

int port_of(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  // Other socket families get a value that no real port equals, so they are passed over.
  return -1;
}

// httplib gives handlers no socket, so a connection is found among the process's open
// descriptors by its two ports.
template <class Act>
void on_connection(int server_port, int remote_port, Act act) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Skips names that are not wholly a number, such as "." and "..".
    if (end == entry->d_name || *end != '\0') continue;
    sockaddr_storage local{}, peer{};
    socklen_t local_len = sizeof(local), peer_len = sizeof(peer);
    // This fails for descriptors that are not sockets, which are skipped.
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_len) != 0)
      continue;
    // A client in the same process has its own end of the connection here too, with the two ports
    // swapped. Matching the local port against the server's picks the server's end.
    if (port_of(local) != server_port) continue;
    // The listening socket shares the server's port but has no peer, so it drops out here.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0)
      continue;
    if (port_of(peer) != remote_port) continue;
    act(static_cast<int>(fd));
  }
  closedir(dir);
}

// Shut down, the client sees the connection close with no response.
void shut_down_connection(int server_port, int remote_port) {
  // Shutting down rather than closing leaves the descriptor with httplib, which still owns it.
  on_connection(server_port, remote_port, [](int fd) { shutdown(fd, SHUT_RDWR); });
}

// Closed from now on with a reset (RST) instead of an orderly end.
void reset_on_close(int server_port, int remote_port) {
  on_connection(server_port, remote_port, [](int fd) {
    // Lingering switched on with a time of zero makes close discard unsent data and send a reset.
    const linger abort_at_close{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_at_close, sizeof abort_at_close);
  });
}

}  // namespace

// Outside the anonymous namespace: the server's state, which has external linkage, holds it.
struct Route {
  // Used only when there is no handler, and then never empty: on() sees to that.
  std::vector<Reply> replies;
  // Counts the requests answered and may run past the list; next_reply limits the index.
  std::size_t next = 0;
  std::function<Reply(const RecordedRequest&)> handler;
};

Reply Reply::ok(std::string body) {
  Reply r;
  r.body = std::move(body);
  return r;
}

Reply Reply::status_only(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = "text/plain";
  return r;
}

// The full length is still announced: a 10-byte body with sent_bytes 4 promises 10 bytes, delivers
// 4 and then closes.
Reply Reply::short_body(std::string body, std::size_t sent_bytes) {
  Reply r;
  r.body = std::move(body);
  r.ending = Ending::short_body;
  r.sent_bytes = sent_bytes;
  return r;
}

Reply Reply::reset(std::string body, std::size_t sent_bytes) {
  Reply r = short_body(std::move(body), sent_bytes);
  r.ending = Ending::reset;
  return r;
}

Reply Reply::stalled(std::string body, std::size_t sent_bytes) {
  Reply r = short_body(std::move(body), sent_bytes);
  r.ending = Ending::stall;
  return r;
}

Reply Reply::dropped() {
  Reply r;
  r.ending = Ending::drop;
  return r;
}

// `size` is the whole length, `start` included. A size of 0 is treated by handle as an ordinary
// reply with `start` as its body.
Reply Reply::generated(std::uint64_t size, Length length, std::string start) {
  Reply r;
  r.body = std::move(start);
  r.generated_size = size;
  r.chunked = length == Length::unknown;
  return r;
}

// Works on a temporary and returns that same object, so calls can be chained, but the result must
// be used or stored within the same expression.
Reply&& Reply::with_header(std::string name, std::string value) && {
  headers.emplace_back(std::move(name), std::move(value));
  return std::move(*this);
}

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty string.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return {};
}

struct FakeServer::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stopping = false;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<RecordedRequest> log;
  std::size_t in_flight = 0;
  std::size_t peak = 0;
  std::uint64_t generated_sent = 0;

  // Each enter is paired with one leave, called by handle itself or by the releaser it gives
  // httplib, so a request stays in flight until its body is done with.
  void enter() {
    std::lock_guard lock(mutex);
    ++in_flight;
    peak = std::max(peak, in_flight);
    changed.notify_all();
  }
  void leave() {
    std::lock_guard lock(mutex);
    --in_flight;
    changed.notify_all();
  }
  // Sleeps, cut short when the server stops.
  void pause(std::chrono::milliseconds d) {
    if (d.count() <= 0) return;
    std::unique_lock lock(mutex);
    // Each request that starts or ends also notifies, so the condition keeps those wake-ups from
    // ending the sleep early.
    changed.wait_for(lock, d, [&] { return stopping; });
  }

  Reply next_reply(const RecordedRequest& request) {
    std::function<Reply(const RecordedRequest&)> handler;
    {
      std::lock_guard lock(mutex);
      auto it = routes.find({request.method, request.path});
      if (it == routes.end()) return Reply::status_only(404, "no route");
      Route& route = it->second;
      if (route.handler) {
        // Copied so that it runs after the lock is released; a handler may then take its time or
        // call the server's own locking methods.
        handler = route.handler;
      } else {
        // The last reply repeats: with two replies, requests one, two and three get indexes 0, 1
        // and 1.
        Reply r = route.replies[std::min(route.next, route.replies.size() - 1)];
        ++route.next;
        return r;
      }
    }
    return handler(request);
  }

  // `body` and then filler, up to `generated_size` (or `sent_bytes` of it for a short body),
  // from one block that every piece reuses.
  void send_generated(httplib::Response& res, Reply reply) {
    // httplib calls the provider after handle has returned, so the reply is kept alive by shared
    // ownership.
    auto body = std::make_shared<Reply>(std::move(reply));
    auto provide = [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
      static const std::string filler(64 * 1024, 'x');
      if (body->ending == Reply::Ending::short_body) {
        if (offset >= body->sent_bytes) return false;  // closes the connection mid-body
        length = std::min(length, body->sent_bytes - offset);
      }
      const bool from_body = offset < body->body.size();
      // A piece comes either from the body or from the filler, never both. With a 10-byte body and
      // a size of 100000, the pieces can be 10, 65536 and 34454 bytes.
      const char* data = from_body ? body->body.data() + offset : filler.data();
      const std::size_t n =
          std::min(length, from_body ? body->body.size() - offset : filler.size());
      if (!sink.write(data, n)) return false;
      std::lock_guard lock(mutex);
      // Counted only after the write succeeded, so the total leaves out a piece that a departed
      // client refused.
      generated_sent += n;
      return true;
    };
    auto releaser = [this](bool) { leave(); };
    const auto size = static_cast<std::size_t>(body->generated_size);
    if (!body->chunked) {
      res.set_content_provider(size, body->content_type, provide, releaser);
      return;
    }
    // The length is not announced here, so the provider is told only the offset; the rest is
    // worked out from `size`, and done() marks the end.
    res.set_chunked_content_provider(
        body->content_type,
        [size, provide](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= size) {
            sink.done();
            return true;
          }
          return provide(offset, size - offset, sink);
        },
        releaser);
  }

  void handle(const httplib::Request& req, httplib::Response& res,
              std::vector<RecordedPart> parts = {}) {
    RecordedRequest rec;
    rec.parts = std::move(parts);
    rec.method = req.method;
    rec.path = req.path;
    rec.target = req.target;
    if (auto q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
    for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
    rec.body = req.body;
    rec.remote_port = req.remote_port;
    {
      // Logged before the reply is chosen or delayed, so a test can see a request whose answer is
      // still pending.
      std::lock_guard lock(mutex);
      log.push_back(rec);
    }
    // Entered before the handler and the delay run, so both count as time in flight.
    enter();
    Reply reply = next_reply(rec);
    pause(reply.delay);

    if (reply.ending == Reply::Ending::drop) {
      // Done before httplib writes anything, so the status set next is not delivered.
      shut_down_connection(port, req.remote_port);
      res.status = 500;
      leave();
      return;
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    if (reply.generated_size > 0) {
      send_generated(res, std::move(reply));
      // No leave here: the releaser calls it once the body is finished.
      return;
    }
    // With no bytes to provide, the reply is set directly and leave is called here, as no releaser
    // will do it. An empty body with another ending goes on to the provider below.
    if (reply.body.empty() && reply.ending == Reply::Ending::complete) {
      res.set_content("", reply.content_type);
      leave();
      return;
    }
    auto body = std::make_shared<Reply>(std::move(reply));
    auto releaser = [this](bool) { leave(); };
    if (body->chunked) {
      res.set_chunked_content_provider(
          body->content_type,
          [this, body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->body.size()) {
              sink.done();
              return true;
            }
            // The delay falls between pieces, not before the first.
            if (offset > 0) pause(body->chunk_delay);
            // A chunk size of 0 means all in one piece; 4 splits a 10-byte body into 4, 4 and 2.
            std::size_t n = body->chunk_size ? body->chunk_size : body->body.size();
            n = std::min(n, body->body.size() - offset);
            return sink.write(body->body.data() + offset, n);
          },
          releaser);
      return;
    }
    const int remote_port = req.remote_port;
    // The whole body's size is announced even when the reply is to be cut, which is how the client
    // can tell that bytes are lacking.
    res.set_content_provider(
        body->body.size(), body->content_type,
        [this, body, remote_port](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          const bool cut = body->ending == Reply::Ending::short_body ||
                           body->ending == Reply::Ending::reset ||
                           body->ending == Reply::Ending::stall;
          const std::size_t limit = cut ? body->sent_bytes : body->body.size();
          if (offset >= limit) {
            // Set just before returning false, because httplib then closes the socket and the
            // option turns that close into a reset.
            if (body->ending == Reply::Ending::reset) reset_on_close(port, remote_port);
            // Nothing more until the server stops; the client gives up first.
            if (body->ending == Reply::Ending::stall) pause(std::chrono::hours(1));
            return false;  // closes the connection mid-body
          }
          if (offset > 0) pause(body->chunk_delay);
          // The callback is emptied before it is called, so it runs once, when a second piece is
          // due. A body sent in one piece never triggers it.
          if (offset > 0 && body->after_first_piece) std::exchange(body->after_first_piece, {})();
          std::size_t n = body->chunk_size ? body->chunk_size : length;
          n = std::min({n, length, limit - offset});
          return sink.write(body->body.data() + offset, n);
        },
        releaser);
  }
};

FakeServer::FakeServer() : state_(std::make_shared<State>()) {
  // A client that goes away mid-body must not kill the test process.
  std::signal(SIGPIPE, SIG_IGN);
  State& s = *state_;
  // Delayed and stalled replies each occupy a worker, so the pool is large enough for many of them
  // to wait while others are served.
  s.server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  s.server.set_keep_alive_max_count(1000);
  s.server.set_keep_alive_timeout(2);
  auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, res); };
  // httplib matches every path and leaves the routing to next_reply, so requests without a route
  // are logged too and get a 404.
  s.server.Get(".*", handler);
  // POST bodies are read here so multipart parts keep their order (the library's own parsing
  // files them by name).
  s.server.Post(".*", [&s](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
    // The request is const, so a body read here is collected in a copy for handle to record.
    httplib::Request copy = req;
    std::vector<RecordedPart> parts;
    if (req.is_multipart_form_data()) {
      reader(
          [&](const httplib::MultipartFormData& part) {
            // Called at the start of each part; the content callback may then run several times
            // and appends to the newest part.
            parts.push_back({part.name, part.filename, part.content_type, {}});
            return true;
          },
          [&](const char* data, std::size_t n) {
            parts.back().content.append(data, n);
            return true;
          });
    } else {
      reader([&](const char* data, std::size_t n) {
        copy.body.append(data, n);
        return true;
      });
    }
    s.handle(copy, res, std::move(parts));
  });
  s.server.Put(".*", handler);
  s.server.Patch(".*", handler);
  s.server.Delete(".*", handler);
  s.server.Options(".*", handler);
  // The system picks a free port. It is known before the thread starts, so base_url and port are
  // valid once the constructor returns.
  s.port = s.server.bind_to_any_port("127.0.0.1");
  if (s.port <= 0) throw std::runtime_error("fake server: cannot bind 127.0.0.1");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  // stop() does nothing before the accept loop runs, so a server stopped too early would never
  // end; wait for the loop.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
  {
    // Set under the lock, so a thread about to sleep in pause cannot check the flag and then miss
    // the notification.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  // Wakes sleeping replies first; a stalled one would otherwise hold its worker for up to an hour.
  state_->changed.notify_all();
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

std::string FakeServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(state_->port);
}

int FakeServer::port() const { return state_->port; }

void FakeServer::on(const std::string& method, const std::string& path,
                    std::vector<Reply> replies) {
  // next_reply takes the size minus one, which would wrap around for an empty list, so a 404 fills
  // it.
  if (replies.empty()) replies.push_back(Reply::status_only(404, "no route"));
  std::lock_guard lock(state_->mutex);
  // Replaces any earlier route of the same method and path and starts again at its first reply.
  state_->routes[{method, path}] = Route{std::move(replies), 0, nullptr};
}

void FakeServer::on(const std::string& method, const std::string& path,
                    std::function<Reply(const RecordedRequest&)> handler) {
  std::lock_guard lock(state_->mutex);
  state_->routes[{method, path}] = Route{{}, 0, std::move(handler)};
}

std::vector<RecordedRequest> FakeServer::requests() const {
  std::lock_guard lock(state_->mutex);
  // A copy, so the caller can walk through it while requests keep arriving.
  return state_->log;
}

std::size_t FakeServer::count(const std::string& method, const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(
      std::count_if(state_->log.begin(), state_->log.end(),
                    [&](const auto& r) { return r.method == method && r.path == path; }));
}

std::size_t FakeServer::peak_in_flight() const {
  std::lock_guard lock(state_->mutex);
  return state_->peak;
}

// Looks at the current count, so requests must overlap long enough to be seen; false means the
// limit passed.
bool FakeServer::wait_for_in_flight(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->in_flight >= n; });
}

// True at once if no request has arrived yet, so wait for the expected request first.
bool FakeServer::wait_for_idle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->in_flight == 0; });
}

std::uint64_t FakeServer::generated_bytes_sent() const {
  std::lock_guard lock(state_->mutex);
  return state_->generated_sent;
}

// The peak never falls, so unlike wait_for_in_flight this also succeeds when the requests have
// already finished.
bool FakeServer::wait_for_peak_in_flight(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->peak >= n; });
}

}  // namespace fakes
