// Small documents and published checksums.
#include "infra/text.hpp"

#include "infra/utf8.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/status_body.hpp"

namespace services::game::runtime::downloads {
namespace {

class TextSink final : public infra::http::BodySink {
 public:
  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    success_ = head.success();
    return {};
  }
  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    if (success_)
      body_.append(chunk.data(), chunk.size());
    else
      status_body_.append(chunk);
    return {};
  }
  std::string body() const { return infra::utf8::to_lossy(body_); }
  std::string status_body() const { return status_body_.text(); }

 private:
  bool success_ = false;
  std::string body_;
  StatusBody status_body_;
};

}  // namespace

std::expected<std::string, std::string> download_text_with_retries(
    const infra::http::Client& client, std::string_view url, unsigned max_attempts,
    const Sleeper& sleep) {
  const infra::http::Request request{.url = std::string(url), .cancel = &CANCEL_DOWNLOAD};
  for (unsigned n = 0;; ++n) {
    const bool last = n + 1 >= max_attempts;
    if (CANCEL_DOWNLOAD.load()) return std::unexpected(std::string(CANCELLED_MESSAGE));
    TextSink sink;
    auto head = client.stream(request, sink);
    int status = 0;
    std::string body;
    if (!head) {
      const auto& error = head.error();
      if (error.kind == infra::http::FailureKind::cancelled)
        return std::unexpected(std::string(CANCELLED_MESSAGE));
      if (!error.head) {
        if (!last) {
          sleep(retry_wait(n));
          continue;
        }
        return std::unexpected("Ошибка запроса " + std::string(url) + ": " + error.message);
      }
      if (error.head->success()) return std::unexpected("Ошибка чтения ответа: " + error.message);
      status = error.head->status;
      body = std::string(BODY_UNAVAILABLE);
    } else if (head->success()) {
      return sink.body();
    } else {
      status = head->status;
      body = sink.status_body();
    }
    if (is_retried_status(status) && !last) {
      sleep(retry_wait(n));
      continue;
    }
    return std::unexpected(status_message(status, url, body));
  }
}

std::optional<std::string> try_fetch_remote_sha1(const infra::http::Client& client,
                                                 std::string_view artifact_url,
                                                 const Sleeper& sleep) {
  auto text = download_text_with_retries(client, std::string(artifact_url) + ".sha1",
                                         SHA1_FILE_ATTEMPTS, sleep);
  if (!text) return std::nullopt;
  std::string_view sum = infra::text::trim(*text);
  if (sum.size() < 40) return std::nullopt;
  sum = sum.substr(0, 40);
  // A character cut in two by the 40th byte makes no checksum.
  if (!infra::utf8::is_valid(sum)) return std::nullopt;
  return infra::text::ascii_lower(sum);
}

}  // namespace services::game::runtime::downloads
