/*
 * Sends the password sign-in, token check and token invalidation to Ely.by's authentication server
 * as JSON posts through one shared helper. That helper fails only when no response was obtained; a
 * refused status comes back as a response, and each function judges it in its own way.
 * Authentication looks into the error body, validation sorts by status, and invalidation needs
 * nothing but success.
 */
#include "services/auth/ely/yggdrasil.hpp"

#include "infra/endpoints.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/auth/login_helpers.hpp"

namespace services::auth::ely {
namespace {

// The path is appended directly to the configured base, so it has to begin with a slash.
template <class Request>
std::expected<infra::http::Response, std::string> post(std::string_view path,
                                                       const Request& request) {
  return http_client().post_json(
      infra::endpoints::url(infra::endpoints::ELY_AUTH) + std::string(path),
      json::write_compact(request), infra::body_bounds::Whole::sign_in);
}

std::string status_and_body(const infra::http::Response& response) {
  return infra::http::status_text(response.status) + ": " + body_text(response);
}

}  // namespace

std::expected<YggdrasilAuthResponse, std::string> yggdrasil_authenticate(
    const std::string& username, const std::string& password, const std::string& client_token) {
  const auto response =
      TRY(post("/auth/authenticate", YggdrasilAuthRequest{username, password, client_token}));
  if (response.success()) {
    auto answer = json::read<YggdrasilAuthResponse>(response.body);
    if (!answer) return std::unexpected("Ошибка парсинга Ely.by authenticate: " + answer.error());
    return answer;
  }
  // A refusal whose body does not read as YggdrasilError falls through to the plain status message
  // below.
  if (auto error = json::read<YggdrasilError>(response.body)) {
    // Both the error name and the words in its message must match, since the name alone does not
    // single out the second factor; the caller then gets the bare marker instead of a worded
    // message.
    if (error->error == "ForbiddenOperationException" &&
        error->error_message.find("two factor") != std::string::npos)
      return std::unexpected(std::string(TWO_FACTOR_REQUIRED));
    return std::unexpected("Ошибка Ely.by: " + infra::text::excerpt(error->error) + " — " +
                           infra::text::excerpt(error->error_message));
  }
  return std::unexpected("Ely.by authenticate error " + status_and_body(response));
}

std::expected<TokenState, ServiceFailure> yggdrasil_validate(const std::string& access_token) {
  const auto response = post("/auth/validate", YggdrasilValidateRequest{access_token});
  // No response says nothing about the token, so this must not become TokenState::invalid.
  if (!response) return std::unexpected(unanswered(response.error()));
  if (response->success()) return TokenState::valid;
  // Only these two statuses count as a verdict against the token; a 500, for example, becomes a
  // failure and leaves its validity open.
  if (response->status == 400 || response->status == 401) return TokenState::invalid;
  return std::unexpected(
      failed_answer(response->status, "Ely.by validate error " + status_and_body(*response)));
}

std::expected<void, std::string> yggdrasil_invalidate(const std::string& access_token,
                                                      const std::string& client_token) {
  const auto response =
      TRY(post("/auth/invalidate", YggdrasilInvalidateRequest{access_token, client_token}));
  if (response.success()) return {};
  return std::unexpected("Ely.by invalidate error " + status_and_body(response));
}

}  // namespace services::auth::ely
