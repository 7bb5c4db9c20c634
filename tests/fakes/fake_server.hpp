#pragma once
// A loopback HTTP service for tests. It listens on 127.0.0.1 on a free port, answers each route
// (method + path) from a scripted sequence of replies, and records every request it saw.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fakes {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  enum class Ending {
    complete,    // the whole body
    short_body,  // Content-Length of the whole body, but only `sent_bytes` sent, then closed
    reset,       // as short_body, but the connection is reset (RST) instead of closed
    stall,       // as short_body, but then nothing more is sent until the server stops
    drop,        // the connection is closed before any response
  };

  int status = 200;
  std::string body;
  HeaderList headers;
  std::string content_type = "application/octet-stream";
  Ending ending = Ending::complete;
  std::size_t sent_bytes = 0;  // for short_body
  // Waits before the response starts.
  std::chrono::milliseconds delay{0};
  // When not 0 the body goes out in pieces of this size, with `chunk_delay` between them.
  std::size_t chunk_size = 0;
  std::chrono::milliseconds chunk_delay{0};
  // Sent with chunked transfer coding, so the client learns no length.
  bool chunked = false;
  // When not 0, the body is this many bytes: `body`, then filler made as it is sent, so a body of
  // gigabytes costs the test no memory. A `short_body` ending cuts it after `sent_bytes`.
  std::uint64_t generated_size = 0;
  // When set, runs once after the first piece of a body of known length (`chunk_size` makes the
  // pieces), before the rest: a test holds a download there, with part of its file written.
  std::function<void()> after_first_piece;

  static Reply ok(std::string body);
  static Reply status_only(int status, std::string body = {});
  static Reply short_body(std::string body, std::size_t sent_bytes);
  static Reply reset(std::string body, std::size_t sent_bytes);
  static Reply stalled(std::string body, std::size_t sent_bytes);
  static Reply dropped();
  // A body of `size` bytes that begins with `start`, its length announced or sent chunked.
  enum class Length { announced, unknown };
  static Reply generated(std::uint64_t size, Length length = Length::announced,
                         std::string start = {});
  Reply&& with_header(std::string name, std::string value) &&;
};

// One part of a multipart/form-data body, in the order sent.
struct RecordedPart {
  std::string name;
  std::string file_name;     // empty for a text field
  std::string content_type;  // empty when the part names none
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string target;  // the request line's target as sent, percent-encoding kept
  std::string query;   // the raw text after "?", empty when there is none
  HeaderList headers;
  std::string body;  // empty for a multipart body, whose parts are in `parts`
  std::vector<RecordedPart> parts;
  int remote_port = 0;  // the client's side of the connection

  // The first header of that name, compared without regard to case; empty when absent.
  std::string header(const std::string& name) const;
};

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // "http://127.0.0.1:<port>", no trailing "/".
  std::string base_url() const;
  std::string url(const std::string& path) const { return base_url() + path; }
  int port() const;

  // Answers method + path with the replies in turn; the last one repeats. Replaces an earlier
  // script of the same route. Unscripted routes answer 404 "no route".
  void on(const std::string& method, const std::string& path, std::vector<Reply> replies);
  void on_get(const std::string& path, std::vector<Reply> replies) {
    on("GET", path, std::move(replies));
  }
  // Answers with whatever the function returns for each request.
  void on(const std::string& method, const std::string& path,
          std::function<Reply(const RecordedRequest&)> handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t count(const std::string& method, const std::string& path) const;
  // The most requests that were ever being answered at the same moment.
  std::size_t peak_in_flight() const;
  // Blocks until at least `n` requests are being answered right now or `limit` has passed; true
  // if reached.
  bool wait_for_in_flight(std::size_t n, std::chrono::milliseconds limit) const;
  // Blocks until no request is being answered or `limit` has passed; true if reached.
  bool wait_for_idle(std::chrono::milliseconds limit) const;
  // Bytes of generated bodies that the connections took so far: what the client read, or what
  // the sockets' buffers held when it hung up.
  std::uint64_t generated_bytes_sent() const;
  // Blocks until at least `n` requests have been answered at the same moment (the peak reached
  // `n`) or `limit` has passed; true if reached.
  bool wait_for_peak_in_flight(std::size_t n, std::chrono::milliseconds limit) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fakes
