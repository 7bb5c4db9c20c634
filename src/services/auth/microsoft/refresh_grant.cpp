#include "services/auth/microsoft/refresh_grant.hpp"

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

}  // namespace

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

std::expected<std::string, std::string> refresh_ms_oauth_tokens() {
  const Profile before = accounts::get_profile().value_or(Profile{});
  if (!grant_stored(before.ms_refresh_token)) return std::unexpected(std::string(NO_REFRESH_TOKEN));
  const std::string url = infra::endpoints::url(infra::endpoints::MS_LOGIN) + "/oauth20_token.srf";
  auto sent = http_client().post_form(url, refresh_grant_form(*before.ms_refresh_token));
  if (!sent) return std::unexpected("Ошибка обновления Microsoft токена: " + sent.error());
  const auto tokens = TRY(handle_resp<MsTokenResponse>(*sent, "MS OAuth2 refresh"));

  // The new tokens go to the account that sent its refresh token, read again so that what
  // changed meanwhile is kept; an account switched in the meantime is not touched.
  auto lock = accounts::lock_store();
  Profile p = accounts::get_profile().value_or(Profile{});
  if (p.mc_uuid != before.mc_uuid || !grant_stored(p.ms_refresh_token))
    return std::unexpected(
        std::string("Активный аккаунт сменился во время обновления Microsoft токена."));
  p.ms_access_token = tokens.access_token;
  if (grant_stored(tokens.refresh_token)) p.ms_refresh_token = tokens.refresh_token;
  if (grant_stored(tokens.id_token)) p.ms_id_token = tokens.id_token;
  TRY(accounts::save_full_profile(p));
  return tokens.access_token;
}

}  // namespace services::auth::microsoft
