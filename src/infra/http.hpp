#pragma once
// The launcher's HTTP clients on libcurl. A client holds its settings and a pool of curl handles
// (each keeps its own connections) plus a share handle for DNS and TLS sessions, so the requests
// of one operation reuse connections. A client is owned by its caller and may be used from many
// threads at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "infra/body_bounds.hpp"
#include "infra/multipart.hpp"

namespace infra::http {

inline constexpr std::string_view USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Quarnel/1.0 Chrome/122.0.0.0 Safari/537.36";
inline constexpr std::chrono::seconds TOTAL_TIMEOUT{300};
inline constexpr std::chrono::seconds CONNECT_TIMEOUT{30};

enum class HttpVersion { negotiate, http1_1_only };

struct ClientSettings {
  std::optional<std::chrono::milliseconds> total_timeout{};  // connect through the last body byte
  std::optional<std::chrono::milliseconds> connect_timeout{};
  std::optional<std::string> user_agent{};
  HttpVersion version = HttpVersion::negotiate;
  // The client's requests and answers carry credentials (a sign-in's): their values are kept
  // as live secrets before anything could quote them (infra/http_secrets.hpp).
  bool carries_credentials = false;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

enum class Method { get, head, post, put, patch, delete_ };

struct Request {
  Method method = Method::get;
  std::string url{};
  Headers headers{};
  std::optional<std::string> body{};
  // Replaces the client's total time-out for this request; zero leaves it without one (a long
  // download that its stall time-out guards instead).
  std::optional<std::chrono::milliseconds> timeout{};
  // When given, a transfer that receives (or sends) nothing for this long is broken off as
  // interrupted; it is noticed within about a second more.
  std::optional<std::chrono::milliseconds> stall_timeout{};
  // When given, the transfer is aborted as soon as the flag reads true.
  const std::atomic<bool>* cancel = nullptr;
};

// Status and headers of the final response (after redirects). A request with a body follows a
// redirect only to its own origin (scheme, host and port): a 307 or 308 elsewhere would post the
// body, a code or a token, to a server it was never meant for. Such a redirect is the response.
// Header names are lower-case.
struct ResponseHead {
  int status = 0;
  Headers headers;
  std::optional<std::uint64_t> content_length;

  std::optional<std::string_view> header(std::string_view name) const;
  bool success() const { return status >= 200 && status <= 299; }
};

struct Response : ResponseHead {
  std::string body;
};

// Receives a response as it arrives: its head once, before any body bytes (also for an empty
// body), then every chunk in order. An error from either stops the transfer at once.
class BodySink {
 public:
  virtual ~BodySink() = default;
  virtual std::expected<void, std::string> on_head(const ResponseHead&) { return {}; }
  virtual std::expected<void, std::string> on_chunk(std::span<const char> chunk) = 0;
  // Asked after each chunk: true when the sink keeps nothing more of this body (a failed
  // answer's page past what its message keeps). The transfer then ends there as a whole
  // response, the rest unread and the connection closed.
  virtual bool has_enough() const { return false; }
};

enum class FailureKind {
  transport,  // the client's own error (connect, TLS, the total time-out …)
  // The connection broke off: reset, closed short of the body's end, a stream error, or nothing
  // received for the request's stall time-out. Another attempt may well get the whole response.
  interrupted,
  sink,       // the sink refused the head or a chunk
  cancelled,  // the request's cancel flag was set
};

struct TransferError {
  FailureKind kind = FailureKind::transport;
  std::string message;
  // Present when a response arrived before the failure.
  std::optional<ResponseHead> head;
};

class Client {
 public:
  // Fails only when curl cannot set up its handles.
  static std::expected<Client, std::string> create(ClientSettings settings);
  // A client with no time-outs, no user agent and no shared caches; never fails. One that
  // carries credentials still keeps them from the log.
  static Client plain(bool carries_credentials = false);

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  const ClientSettings& settings() const;

  // Sends the request and streams the response into the sink.
  std::expected<ResponseHead, TransferError> stream(const Request& request, BodySink& sink) const;

  // Sends the request and keeps the whole body, up to the bound of its kind: a longer body is
  // broken off as it arrives and fails as a `sink` failure with "{what} больше {bound}" (`what`
  // is "Ответ {url}" unless given). Any status is a response; a failed status's body is read
  // and kept only up to its own bound, as text, for its message.
  std::expected<Response, TransferError> send(const Request& request, body_bounds::Whole kind,
                                              std::string_view what = {}) const;
  // The same with the failure's message alone.
  std::expected<Response, std::string> get(std::string url, body_bounds::Whole kind,
                                           Headers headers = {}) const;
  std::expected<Response, std::string> post_json(std::string url, std::string json_text,
                                                 body_bounds::Whole kind,
                                                 Headers headers = {}) const;
  std::expected<Response, std::string> post_form(
      std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
      body_bounds::Whole kind, Headers headers = {}) const;
  // A multipart/form-data POST of the parts, in order, under a fresh random boundary.
  std::expected<Response, std::string> post_multipart(std::string url,
                                                      const std::vector<FormPart>& parts,
                                                      body_bounds::Whole kind,
                                                      Headers headers = {}) const;

  struct Impl;

 private:
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The general client: the time-outs and user agent above, HTTP version as negotiated.
Client http_client();
// The same, limited to HTTP/1.1, for large binary downloads.
Client http_client_for_binary_download();

ClientSettings general_settings();
ClientSettings binary_download_settings();

// "404 Not Found": the number, a blank and the standard reason phrase.
std::string status_text(int status);

// application/x-www-form-urlencoded text of the fields, in order.
std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace infra::http
