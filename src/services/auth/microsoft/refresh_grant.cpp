/*
 * Renews a stored account's Microsoft tokens and writes the new ones back to that same account.
 * refresh_ms_oauth_tokens reads the account, sends its refresh token without holding a store lock
 * of its own, and stores the answer only if the account still has the token that was sent. A
 * refused grant gets a message that sign_in_ended knows by its opening words.
 */
#include "services/auth/microsoft/refresh_grant.hpp"

#include <nlohmann/json.hpp>

#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/ms_config.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::auth::microsoft {
namespace {

namespace accounts = services::game::accounts;
using models::launcher_account::Profile;

bool grant_stored(const std::optional<std::string>& value) { return value && !value->empty(); }

// Parsing is told not to throw, so a body that is not JSON fails is_object. An object without
// "error" yields null, which does not equal "invalid_grant" either.
bool refused_grant(const infra::http::Response& response) {
  if (response.status != 400) return false;
  const auto body = nlohmann::json::parse(response.body, nullptr, false);
  return body.is_object() && body.value("error", nlohmann::json()) == "invalid_grant";
}

}  // namespace

// Compares with SIGN_IN_ENDED up to its first colon, so rewording that part changes what is
// recognized here. NO_REFRESH_TOKEN opens differently and does not match.
bool sign_in_ended(std::string_view message) {
  return message.starts_with(SIGN_IN_ENDED.substr(0, SIGN_IN_ENDED.find(':')));
}

std::vector<std::pair<std::string, std::string>> refresh_grant_form(
    const std::string& refresh_token) {
  std::vector<std::pair<std::string, std::string>> form = {
      {"client_id", client_id()},
      {"refresh_token", refresh_token},
      {"grant_type", "refresh_token"},
      {"redirect_uri", std::string(REDIRECT_URI)}};
  if (auto secret = client_secret()) form.emplace_back("client_secret", std::move(*secret));
  return form;
}

std::expected<std::string, ServiceFailure> refresh_ms_oauth_tokens(const std::string& account_id) {
  // An account that cannot be read becomes an empty profile and so ends as one without a refresh
  // token, before any request.
  const Profile before = accounts::read_account(account_id).value_or(Profile{});
  if (!grant_stored(before.ms_refresh_token)) return std::unexpected(std::string(NO_REFRESH_TOKEN));
  const std::string sent_token = *before.ms_refresh_token;
  const std::string url = infra::endpoints::url(infra::endpoints::MS_LOGIN) + "/oauth20_token.srf";
  auto sent = http_client().post_form(url, refresh_grant_form(sent_token),
                                      infra::body_bounds::Whole::sign_in);
  if (!sent)
    return std::unexpected(unanswered("Ошибка обновления Microsoft токена: " + sent.error()));
  // Must come before handle_resp, which would turn this 400 into a general error text that
  // sign_in_ended does not recognize.
  if (refused_grant(*sent)) return std::unexpected(ServiceFailure(std::string(SIGN_IN_ENDED)));
  auto answer = handle_resp<MsTokenResponse>(*sent, "MS OAuth2 refresh");
  if (!answer) return std::unexpected(failed_answer(sent->status, std::move(answer.error())));
  const MsTokenResponse& tokens = *answer;

  // The new tokens go to the account that sent its refresh token, whichever is active by now
  // (the server may have rotated that token: dropping the answer would leave the account a
  // dead one), while it still holds that token: a sign-out or a new sign-in meanwhile stands.
  bool unchanged = false;
  TRY(accounts::update_account(account_id, [&](Profile& p) {
    unchanged = p.ms_refresh_token == sent_token;
    if (!unchanged) return false;
    p.ms_access_token = tokens.access_token;
    // A missing or empty token in the answer leaves the stored one in place, so the next renewal
    // still has one to send.
    if (grant_stored(tokens.refresh_token)) p.ms_refresh_token = tokens.refresh_token;
    if (grant_stored(tokens.id_token)) p.ms_id_token = tokens.id_token;
    return true;
  }));
  if (!unchanged)
    return std::unexpected(
        std::string("Вход Microsoft изменился во время обновления Microsoft токена."));
  return tokens.access_token;
}

}  // namespace services::auth::microsoft
