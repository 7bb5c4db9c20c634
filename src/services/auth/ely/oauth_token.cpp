/*
 * Makes the two requests of the OAuth sign-in: tokens come from the platform API server, the
 * account's data from Ely.by itself. Both go through the login client and handle_resp, which turns
 * a refused or unreadable answer into a message. Only the token request keeps the ServiceFailure
 * kind; the code exchange narrows it to text.
 */
#include "services/auth/ely/oauth_token.hpp"

#include <nlohmann/json.hpp>

#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "services/auth/login_helpers.hpp"

namespace services::auth::ely {

std::string token_request_body(std::string_view grant_type, const std::optional<std::string>& code,
                               const std::optional<std::string>& refresh_token) {
  // A code "abc" without a refresh token gives the keys code, grant_type, redirect_uri; an absent
  // value leaves its key out instead of sending null.
  nlohmann::json body = {{"grant_type", grant_type}, {"redirect_uri", REDIRECT_URI}};
  if (code) body["code"] = *code;
  if (refresh_token) body["refresh_token"] = *refresh_token;
  return body.dump();  // nlohmann's object keeps its keys sorted
}

std::expected<OAuth2TokenResponse, ServiceFailure> oauth2_token_request(
    std::string_view grant_type, const std::optional<std::string>& code,
    const std::optional<std::string>& refresh_token) {
  const std::string url = infra::api_base::platform_api_base() + "/integrations/ely/oauth/token";
  const auto response = http_client().post_json(
      url, token_request_body(grant_type, code, refresh_token), infra::body_bounds::Whole::sign_in);
  if (!response) return std::unexpected(unanswered(response.error()));
  auto answer = handle_resp<OAuth2TokenResponse>(*response, "Ely.by OAuth2 token");
  // The status goes along with the message because the kind of failure depends on it.
  if (!answer) return std::unexpected(failed_answer(response->status, std::move(answer.error())));
  return answer;
}

std::expected<OAuth2TokenResponse, std::string> exchange_code_for_token(const std::string& code) {
  // The failure converts to its text here, so callers cannot tell an unreachable server from a
  // refusal.
  return oauth2_token_request("authorization_code", code, std::nullopt);
}

std::expected<AccountInfo, std::string> fetch_account_info(const std::string& access_token) {
  const std::string url =
      infra::endpoints::url(infra::endpoints::ELY_ACCOUNT) + "/api/account/v1/info";
  auto response = TRY(http_client().get(url, infra::body_bounds::Whole::sign_in,
                                        {{"Authorization", "Bearer " + access_token}}));
  return handle_resp<AccountInfo>(response, "Ely.by account info");
}

}  // namespace services::auth::ely
