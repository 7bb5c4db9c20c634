/*
 * Sends a GET to the CurseForge proxy and sorts the result into a body or one user-facing message.
 * A transfer that fails is told apart by how far it got: no response head, a success head with a
 * broken body, or an error head with a broken body. A complete answer outside the success range
 * becomes an error with its status.
 */
#include "services/curseforge/proxy_client.hpp"

#include "infra/api_base.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"

namespace services::curseforge {

std::string proxy_base() {
  return infra::api_base::platform_api_base() + "/integrations/curseforge/v1";
}

// Also used by cf_get_json, so a body that does not decode gives the same text for every record
// type.
std::string cf_decode_failure() {
  return "Ошибка разбора ответа CurseForge API: " + std::string(DECODE_FAILURE);
}

std::expected<std::string, std::string> cf_get_body(std::string_view path_and_query) {
  const infra::http::Client client = infra::http::http_client();
  // Held in memory up to the bound of a document; an error page is kept only in part.
  const infra::http::Request request{.url = proxy_base() + std::string(path_and_query),
                                     .headers = {{"Accept", "application/json"}}};
  auto response = client.send(request, infra::body_bounds::Whole::document, "Ответ CurseForge API");
  if (!response) {
    const infra::http::TransferError& failure = response.error();
    // A failure of the receiving side already carries its full message and is passed on without a
    // prefix.
    if (failure.kind == infra::http::FailureKind::sink) return std::unexpected(failure.message);
    if (!failure.head) return std::unexpected("Ошибка запроса CurseForge API: " + failure.message);
    // The server answered with success but the body did not arrive whole, so this is worded as a
    // response error, not a request error.
    if (failure.head->success())
      return std::unexpected("Ошибка разбора ответа CurseForge API: " + failure.message);
    // The error body broke off: the status alone is reported.
    return std::unexpected("CurseForge API вернул ошибку " +
                           infra::http::status_text(failure.head->status));
  }
  if (!response->success()) {
    std::string message =
        "CurseForge API вернул ошибку " + infra::http::status_text(response->status);
    // Only an excerpt of the error page is added; with an empty body the message ends at the
    // status.
    if (!response->body.empty()) message += ": " + infra::text::excerpt(response->body);
    return std::unexpected(std::move(message));
  }
  return std::move(response->body);
}

}  // namespace services::curseforge
