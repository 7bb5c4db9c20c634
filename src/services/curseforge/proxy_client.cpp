#include "services/curseforge/proxy_client.hpp"

#include "infra/api_base.hpp"
#include "infra/http.hpp"
#include "services/curseforge/http_fetch.hpp"

namespace services::curseforge {

std::string proxy_base() {
  return infra::api_base::platform_api_base() + "/integrations/curseforge/v1";
}

std::string cf_decode_failure() {
  return "Ошибка разбора ответа CurseForge API: " + std::string(DECODE_FAILURE);
}

std::expected<std::string, std::string> cf_get_body(std::string_view path_and_query) {
  const infra::http::Client client = infra::http::http_client();
  auto response = fetch_whole(client, proxy_base() + std::string(path_and_query),
                              {{"Accept", "application/json"}});
  if (!response) {
    const FetchFailure& failure = response.error();
    if (!failure.head) return std::unexpected("Ошибка запроса CurseForge API: " + failure.message);
    if (failure.head->success())
      return std::unexpected("Ошибка разбора ответа CurseForge API: " + failure.message);
    // The error body broke off: the status alone is reported.
    return std::unexpected("CurseForge API вернул ошибку " +
                           infra::http::status_text(failure.head->status));
  }
  if (!response->success()) {
    std::string message =
        "CurseForge API вернул ошибку " + infra::http::status_text(response->status);
    if (!response->body.empty()) message += ": " + response->body;
    return std::unexpected(std::move(message));
  }
  return std::move(response->body);
}

}  // namespace services::curseforge
