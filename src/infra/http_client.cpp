// The libcurl side of infra::http::Client.
#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <thread>

#include "infra/bounded_body.hpp"
#include "infra/http.hpp"
#include "infra/http_secrets.hpp"
#include "infra/random_text.hpp"
#include "infra/redirect_origin.hpp"
#include "infra/text.hpp"
#include "platform/socket_buffers.hpp"

namespace infra::http {

// Outside the anonymous namespace: the client's state, which has external linkage, holds them.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ShareDeleter {
  void operator()(CURLSH* h) const { curl_share_cleanup(h); }
};
using ShareHandle = std::unique_ptr<CURLSH, ShareDeleter>;

namespace {

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Idle handles kept per client; more than this many running at once are closed after use.
constexpr std::size_t MAX_IDLE_HANDLES = 32;
constexpr long MAX_REDIRECTS = 10;
// curl's own 16 KiB hands a large body over in thousands of pieces, each a write and a hash
// step further down; a larger buffer takes what the socket holds in one go. Twelve of them run
// at once in an install, and 256 KiB each cost 1.5 MiB more than this and no less CPU.
constexpr long RECEIVE_BUFFER = 128 * 1024;

int set_receive_buffer(void*, curl_socket_t fd, curlsocktype) {
  if (const auto size = platform::download_receive_buffer())
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &*size, sizeof *size);
  return CURL_SOCKOPT_OK;
}

bool global_init() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool is_followed_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of one request while curl runs it.
struct Transfer {
  BodySink& sink;
  const Request& request;
  CURL* easy;

  // The header block being read; several arrive with redirects and interim responses.
  int block_status = 0;
  bool block_has_location = false;
  Headers block_headers{};

  ResponseHead head{};
  bool head_complete = false;
  bool head_delivered = false;
  std::optional<std::string> sink_error{};
  // The sink had all it keeps of the body: the rest was left unread.
  bool sink_had_enough = false;
  // A redirect that would have taken the request's body to another origin ended the transfer;
  // it is the response.
  bool refused_redirect = false;
  bool cancelled = false;
  // The stall watch: the byte count last seen and when it last moved.
  curl_off_t moved = -1;
  std::chrono::steady_clock::time_point moved_at = std::chrono::steady_clock::now();
  bool stalled = false;

  void on_header_line(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      block_headers.clear();
      block_has_location = false;
      block_status = 0;
      auto space = line.find(' ');
      if (space != std::string_view::npos) {
        std::string_view rest = line.substr(space + 1);
        int status = 0;
        for (char c : rest.substr(0, 3)) {
          if (c < '0' || c > '9') break;
          status = status * 10 + (c - '0');
        }
        block_status = status;
      }
      return;
    }
    if (trim_ascii(line).empty()) {
      const bool redirect = is_followed_redirect(block_status) && block_has_location;
      if (redirect && request.body && !redirect_stays_on_origin()) refused_redirect = true;
      const bool interim = block_status < 200 || (redirect && !refused_redirect);
      if (!interim) {
        head.status = block_status;
        head.headers = std::move(block_headers);
        head_complete = true;
      }
      block_headers.clear();
      return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string name = infra::text::ascii_lower(trim_ascii(line.substr(0, colon)));
    if (name == "location") block_has_location = true;
    block_headers.emplace_back(std::move(name), std::string(trim_ascii(line.substr(colon + 1))));
  }

  bool redirect_stays_on_origin() const {
    const char* current = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    for (const auto& [name, value] : block_headers)
      if (name == "location") return current && same_origin(current, value);
    return false;
  }

  void fill_head_from_handle() {
    if (!head_complete) {
      long code = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
      head.status = static_cast<int>(code);
      head_complete = code > 0;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
      head.content_length = static_cast<std::uint64_t>(length);
  }

  bool deliver_head() {
    if (head_delivered) return !sink_error;
    head_delivered = true;
    fill_head_from_handle();
    if (auto r = sink.on_head(head); !r) sink_error = std::move(r.error());
    return !sink_error;
  }

  static size_t write_cb(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!self->deliver_head()) return 0;
    if (auto r = self->sink.on_chunk(std::span<const char>(data, n)); !r) {
      self->sink_error = std::move(r.error());
      return 0;
    }
    // curl has no way to end a body early but a failed write; `perform` tells the two apart.
    if (self->sink.has_enough()) {
      self->sink_had_enough = true;
      return 0;
    }
    return n;
  }

  static size_t header_cb(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const bool had_head = self->head_complete;
    self->on_header_line(std::string_view(data, n));
    // The head goes to the sink once it is whole, so a sink can refuse an answer by its head
    // (a length past its bound) without waiting for the body's first byte.
    if (!had_head && self->head_complete && !self->deliver_head()) return 0;
    // curl has no way to stop at a redirect but a failed write; `perform` tells the two apart.
    if (self->refused_redirect) return 0;
    return n;
  }

  static int progress_cb(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* self = static_cast<Transfer*>(user);
    if (self->request.cancel && self->request.cancel->load()) {
      self->cancelled = true;
      return 1;
    }
    // curl looks in at least once a second while nothing arrives.
    if (self->request.stall_timeout) {
      const auto now = std::chrono::steady_clock::now();
      if (down + up != self->moved) {
        self->moved = down + up;
        self->moved_at = now;
      } else if (now - self->moved_at >= *self->request.stall_timeout) {
        self->stalled = true;
        return 1;
      }
    }
    return 0;
  }
};

// Whether a failed transfer broke off on the way rather than failing for good: the connection
// was reset or closed early, or a stream failed.
bool broke_off(CURLcode rc) {
  switch (rc) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

std::expected<Response, std::string> message_only(std::expected<Response, TransferError> sent) {
  if (!sent) return std::unexpected(std::move(sent.error().message));
  return std::move(*sent);
}

bool has_header(const Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return infra::text::equals_ascii_ci(h.first, name); });
}

}  // namespace

struct Client::Impl {
  ClientSettings settings;
  ShareHandle share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::mutex pool_mutex;
  // A handle whose last request was a plain GET keeps every option but the request's own, so
  // the next GET (thousands in an installation) sets only those; any other handle is reset.
  // A handle also goes back to the thread that used it last: the buffers curl keeps in it came
  // from that thread's heap, and freeing them from another thread contends for that heap's lock.
  struct Pooled {
    EasyHandle handle;
    bool set_for_get = false;
    std::thread::id user;
  };
  std::vector<Pooled> idle;

  static void lock_cb(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock_cb(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }

  // Sets up the share for DNS and TLS sessions. Connections stay with each easy handle: curl
  // does not support one connection cache used by concurrent threads.
  bool init_share() {
    share.reset(curl_share_init());
    if (!share) return false;
    return curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &Impl::lock_cb) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &Impl::unlock_cb) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) ==
               CURLSHE_OK;
  }

  Pooled acquire(bool plain_get) {
    {
      std::lock_guard guard(pool_mutex);
      if (!idle.empty()) {
        auto own = std::find_if(idle.rbegin(), idle.rend(), [](const Pooled& p) {
          return p.user == std::this_thread::get_id();
        });
        auto taken = own != idle.rend() ? std::prev(own.base()) : std::prev(idle.end());
        Pooled pooled = std::move(*taken);
        idle.erase(taken);
        if (!(plain_get && pooled.set_for_get)) {
          curl_easy_reset(pooled.handle.get());
          pooled.set_for_get = false;
        }
        return pooled;
      }
    }
    return Pooled{EasyHandle(curl_easy_init()), false, {}};
  }

  void release(Pooled pooled) {
    pooled.user = std::this_thread::get_id();
    std::lock_guard guard(pool_mutex);
    if (idle.size() < MAX_IDLE_HANDLES) idle.push_back(std::move(pooled));
  }

  // The options every request of this client shares.
  void set_client_options(CURL* h) const;
  std::expected<ResponseHead, TransferError> perform(const Request& request, BodySink& sink);
};

void Client::Impl::set_client_options(CURL* h) const {
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER);
  curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &set_receive_buffer);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write_cb);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::header_cb);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress_cb);
  if (share) curl_easy_setopt(h, CURLOPT_SHARE, share.get());
  if (settings.connect_timeout)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings.connect_timeout->count()));
  if (settings.user_agent) curl_easy_setopt(h, CURLOPT_USERAGENT, settings.user_agent->c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                   settings.version == HttpVersion::http1_1_only ? CURL_HTTP_VERSION_1_1
                                                                 : CURL_HTTP_VERSION_2TLS);
}

std::expected<ResponseHead, TransferError> Client::Impl::perform(const Request& request,
                                                                 BodySink& sink) {
  if (settings.carries_credentials) keep_request_secrets(request);
  const bool plain_get = request.method == Method::get && !request.body;
  Pooled pooled = acquire(plain_get);
  if (!pooled.handle)
    return std::unexpected(TransferError{FailureKind::transport, "curl_easy_init failed", {}});
  CURL* h = pooled.handle.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer transfer{sink, request, h};

  HeaderList headers;
  auto add_header = [&](const std::string& line) {
    // The list grows in place; only the first line makes a new head, which the holder takes.
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next && !headers) headers.reset(next);
  };
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
  if (request.body) add_header("Expect:");

  if (!pooled.set_for_get) set_client_options(h);
  // What each request sets for itself, whatever the last one on this handle set.
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, request.cancel || request.stall_timeout ? 0L : 1L);
  const auto total = request.timeout ? request.timeout : settings.total_timeout;
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, total ? static_cast<long>(total->count()) : 0L);
  switch (request.method) {
    case Method::get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case Method::head:
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      break;
    case Method::post:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      break;
    case Method::put:
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case Method::patch:
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
      break;
    case Method::delete_:
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  } else if (request.method == Method::post) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK)
    transfer.deliver_head();
  else
    transfer.fill_head_from_handle();
  // Unhook the stack state before the handle goes back to the pool.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  pooled.set_for_get = plain_get;
  release(std::move(pooled));

  std::optional<ResponseHead> head;
  if (transfer.head_complete) head = transfer.head;
  if (transfer.sink_error)
    return std::unexpected(TransferError{FailureKind::sink, *transfer.sink_error, head});
  if ((transfer.sink_had_enough || transfer.refused_redirect) && rc == CURLE_WRITE_ERROR)
    return transfer.head;
  if (transfer.cancelled)
    return std::unexpected(TransferError{FailureKind::cancelled, "cancelled", head});
  if (transfer.stalled)
    return std::unexpected(TransferError{
        FailureKind::interrupted,
        "nothing received for " + std::to_string(request.stall_timeout->count()) + " ms", head});
  if (rc != CURLE_OK) {
    std::string message = error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(rc);
    const FailureKind kind = broke_off(rc) ? FailureKind::interrupted : FailureKind::transport;
    return std::unexpected(TransferError{kind, std::move(message), head});
  }
  return transfer.head;
}

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::expected<Client, std::string> Client::create(ClientSettings settings) {
  if (!global_init()) return std::unexpected("curl_global_init failed");
  auto impl = std::make_unique<Impl>();
  impl->settings = std::move(settings);
  if (!impl->init_share()) return std::unexpected("curl_share_init failed");
  return Client(std::move(impl));
}

Client Client::plain(bool carries_credentials) {
  global_init();
  auto impl = std::make_unique<Impl>();
  impl->settings.carries_credentials = carries_credentials;
  return Client(std::move(impl));
}

const ClientSettings& Client::settings() const { return impl_->settings; }

std::expected<ResponseHead, TransferError> Client::stream(const Request& request,
                                                          BodySink& sink) const {
  return impl_->perform(request, sink);
}

std::expected<Response, TransferError> Client::send(const Request& request, body_bounds::Whole kind,
                                                    std::string_view what) const {
  BoundedBody sink(kind);
  auto head = stream(request, sink);
  if (!head) {
    TransferError failure = std::move(head.error());
    if (sink.too_large_body())
      failure.message = body_bounds::too_large_message(what.empty() ? "Ответ " + request.url : what,
                                                       sink.bound());
    return std::unexpected(std::move(failure));
  }
  Response response;
  static_cast<ResponseHead&>(response) = std::move(*head);
  response.body = response.success() ? sink.take_bytes() : sink.status_body();
  if (impl_->settings.carries_credentials && response.success()) keep_answer_secrets(response.body);
  return response;
}

std::expected<Response, std::string> Client::get(std::string url, body_bounds::Whole kind,
                                                 Headers headers) const {
  return message_only(send(
      Request{.method = Method::get, .url = std::move(url), .headers = std::move(headers)}, kind));
}

std::expected<Response, std::string> Client::post_json(std::string url, std::string json_text,
                                                       body_bounds::Whole kind,
                                                       Headers headers) const {
  if (!has_header(headers, "content-type"))
    headers.emplace_back("Content-Type", "application/json");
  return message_only(send(Request{.method = Method::post,
                                   .url = std::move(url),
                                   .headers = std::move(headers),
                                   .body = std::move(json_text)},
                           kind));
}

std::expected<Response, std::string> Client::post_form(
    std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
    body_bounds::Whole kind, Headers headers) const {
  if (!has_header(headers, "content-type"))
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  return message_only(send(Request{.method = Method::post,
                                   .url = std::move(url),
                                   .headers = std::move(headers),
                                   .body = form_urlencode(fields)},
                           kind));
}

std::expected<Response, std::string> Client::post_multipart(std::string url,
                                                            const std::vector<FormPart>& parts,
                                                            body_bounds::Whole kind,
                                                            Headers headers) const {
  MultipartBody form = multipart_form(parts, "----QuarnelBoundary" + random_text::alphanumeric(32));
  headers.emplace_back("Content-Type", std::move(form.content_type));
  return message_only(send(Request{.method = Method::post,
                                   .url = std::move(url),
                                   .headers = std::move(headers),
                                   .body = std::move(form.body)},
                           kind));
}

}  // namespace infra::http
