// Small documents and published checksums.
#include "infra/text.hpp"

#include "infra/sha1.hpp"
#include "infra/utf8.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/status_body.hpp"

namespace services::game::runtime::downloads {

// Passes no expected checksum, so the first successful answer is returned without a digest
// comparison.
std::expected<std::string, std::string> download_text_with_retries(
    const infra::http::Client& client, std::string_view url, unsigned max_attempts,
    const Waits& waits) {
  return download_text_checked(client, url, std::nullopt, max_attempts, waits);
}

// Each pass sends the whole request anew and sorts the result. A cancel or a body past the bound
// ends the call at once; a missing answer, a body cut short, a wrong checksum and a retried status
// wait and go round again while attempts are left.
std::expected<std::string, std::string> download_text_checked(
    const infra::http::Client& client, std::string_view url,
    const std::optional<std::string>& expected_sha1, unsigned max_attempts, const Waits& waits,
    const std::atomic<bool>& cancel) {
  const infra::http::Request request{
      .url = std::string(url), .stall_timeout = waits.stall, .cancel = &cancel};
  const std::string what = "Документ " + std::string(url);
  // `n` counts from zero: with `max_attempts` 3 the passes are 0, 1 and 2, and `last` is true at
  // 2. A limit of 0 makes the first pass the last one.
  for (unsigned n = 0;; ++n) {
    const bool last = n + 1 >= max_attempts;
    // On the last attempt this returns false without sleeping, so the caller falls through to its
    // own error return.
    const auto try_again = [&](std::chrono::milliseconds wait) {
      if (last) return false;
      waits.sleep(wait);
      return true;
    };
    // Looked at on each pass, so a cancel raised during the wait between attempts stops the next
    // request.
    if (cancel.load()) return std::unexpected(std::string(CANCELLED_MESSAGE));
    auto sent = client.send(request, infra::body_bounds::Whole::document, what);
    // Points into `sent`, so it holds only within this pass.
    const infra::http::ResponseHead* failed = nullptr;
    std::string body;
    if (!sent) {
      auto& error = sent.error();
      if (error.kind == infra::http::FailureKind::cancelled)
        return std::unexpected(std::string(CANCELLED_MESSAGE));
      // The only thing the client's own sink refuses is a body past the bound, worded so.
      if (error.kind == infra::http::FailureKind::sink)
        return std::unexpected(std::move(error.message));
      if (!error.head) {
        if (try_again(retry_wait(n))) continue;
        return std::unexpected("Ошибка запроса " + std::string(url) + ": " + error.message);
      }
      if (error.head->success()) {
        // A document cut short on the way is fetched again like a missing response.
        if (error.kind == infra::http::FailureKind::interrupted && try_again(retry_wait(n)))
          continue;
        return std::unexpected("Ошибка чтения ответа: " + error.message);
      }
      // An error status whose body could not be read is still judged by its status, with a fixed
      // text in place of the body.
      failed = &*error.head;
      body = std::string(BODY_UNAVAILABLE);
    } else if (sent->success()) {
      if (!expected_sha1) return infra::utf8::to_lossy(sent->body);
      // The digest is taken over the bytes as received, because the lossy conversion may change
      // them.
      const std::string actual = infra::sha1::hex_of(sent->body);
      if (infra::sha1::hex_equal(actual, *expected_sha1)) return infra::utf8::to_lossy(sent->body);
      if (try_again(checksum_retry_wait(n))) continue;
      return std::unexpected(digest_mismatch("SHA1", url, *expected_sha1, actual));
    } else {
      failed = &*sent;
      body = std::move(sent->body);
    }
    if (is_retried_status(failed->status) &&
        try_again(infra::retry::status_retry_wait(*failed, n, std::chrono::system_clock::now())))
      continue;
    return std::unexpected(status_message(failed->status, url, body));
  }
}

// Any failure gives none, so the caller cannot tell an absent checksum file from a failed request.
std::optional<std::string> try_fetch_remote_sha1(const infra::http::Client& client,
                                                 std::string_view artifact_url,
                                                 const Waits& waits) {
  auto text = download_text_with_retries(client, std::string(artifact_url) + ".sha1",
                                         SHA1_FILE_ATTEMPTS, waits);
  if (!text) return std::nullopt;
  std::string_view sum = infra::text::trim(*text);
  if (sum.size() < 40) return std::nullopt;
  // Text after the digest, such as a file name, is cut off here.
  sum = sum.substr(0, 40);
  // A character cut in two by the 40th byte makes no checksum.
  if (!infra::utf8::is_valid(sum)) return std::nullopt;
  return infra::text::ascii_lower(sum);
}

}  // namespace services::game::runtime::downloads
