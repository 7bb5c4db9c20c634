#include "services/curseforge/proxy_client.hpp"

#include "infra/api_base.hpp"
#include "infra/http.hpp"
#include "services/game/runtime/downloads/bounds.hpp"
#include "services/game/runtime/downloads/text_sink.hpp"

namespace services::curseforge {

namespace downloads = game::runtime::downloads;

std::string proxy_base() {
  return infra::api_base::platform_api_base() + "/integrations/curseforge/v1";
}

std::string cf_decode_failure() {
  return "Ошибка разбора ответа CurseForge API: " + std::string(DECODE_FAILURE);
}

std::expected<std::string, std::string> cf_get_body(std::string_view path_and_query) {
  const infra::http::Client client = infra::http::http_client();
  // Held in memory up to the bound of a document; an error page is kept only in part.
  downloads::TextSink sink(downloads::MAX_TEXT_BYTES);
  const infra::http::Request request{.url = proxy_base() + std::string(path_and_query),
                                     .headers = {{"Accept", "application/json"}}};
  auto head = client.stream(request, sink);
  if (!head) {
    const infra::http::TransferError& failure = head.error();
    if (sink.too_large_body())
      return std::unexpected(
          downloads::too_large_message("Ответ CurseForge API", downloads::MAX_TEXT_BYTES));
    if (!failure.head) return std::unexpected("Ошибка запроса CurseForge API: " + failure.message);
    if (failure.head->success())
      return std::unexpected("Ошибка разбора ответа CurseForge API: " + failure.message);
    // The error body broke off: the status alone is reported.
    return std::unexpected("CurseForge API вернул ошибку " +
                           infra::http::status_text(failure.head->status));
  }
  if (!head->success()) {
    std::string message = "CurseForge API вернул ошибку " + infra::http::status_text(head->status);
    if (const std::string body = sink.status_body(); !body.empty()) message += ": " + body;
    return std::unexpected(std::move(message));
  }
  return sink.take_bytes();
}

}  // namespace services::curseforge
