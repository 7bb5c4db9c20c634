#include "services/auth/microsoft/code_exchange.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "env/overlay.hpp"
#include "infra/base64.hpp"
#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/auth/ely/profile_changes.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/ms_config.hpp"
#include "services/auth/microsoft/token_chain.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::auth::microsoft {
namespace {

namespace accounts = services::game::accounts;
using models::launcher_account::Profile;

bool stored(const std::optional<std::string>& value) { return value && !value->empty(); }

// A failed chain leaves the earlier Minecraft fields beside the new Microsoft tokens; that is
// only right when those fields are empty or belong to the account that signed in again.
bool may_keep_earlier_identity(const Profile& before, const MsTokenResponse& tokens) {
  if (!stored(before.mc_uuid)) return true;
  const auto earlier = id_token_subject(before.ms_id_token);
  return earlier && earlier == id_token_subject(tokens.id_token);
}

}  // namespace

std::optional<std::string> client_secret() {
  // Read anew for every request, so a secret put into a .env file counts as one set by the user.
  auto value = env::get("MS_CLIENT_SECRET");
  if (!value || !infra::utf8::is_valid(*value) || infra::utf8::is_blank(*value))
    return std::nullopt;
  return value;
}

std::vector<std::pair<std::string, std::string>> code_grant_form(const std::string& code,
                                                                 const std::string& verifier) {
  std::vector<std::pair<std::string, std::string>> form = {
      {"client_id", client_id()},
      {"redirect_uri", std::string(REDIRECT_URI)},
      {"grant_type", "authorization_code"},
      {"code", code},
      {"code_verifier", verifier}};
  if (auto secret = client_secret()) form.emplace_back("client_secret", std::move(*secret));
  return form;
}

std::expected<MsTokenResponse, std::string> exchange_code(const std::string& code,
                                                          const std::string& verifier) {
  const std::string url = infra::endpoints::url(infra::endpoints::MS_LOGIN) + "/oauth20_token.srf";
  const auto response = TRY(http_client().post_form(url, code_grant_form(code, verifier),
                                                    infra::body_bounds::Whole::sign_in));
  return handle_resp<MsTokenResponse>(response, "MS OAuth2 token");
}

std::optional<std::string> id_token_subject(const std::optional<std::string>& id_token) {
  if (!id_token) return std::nullopt;
  const auto first = id_token->find('.');
  const auto second = id_token->find('.', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return std::nullopt;
  std::string payload = id_token->substr(first + 1, second - first - 1);
  for (char& c : payload) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (payload.size() % 4 != 0) payload.push_back('=');
  const auto decoded = infra::base64::decode(payload);
  if (!decoded) return std::nullopt;
  const auto claims = nlohmann::json::parse(*decoded, nullptr, false);
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string())
    return std::nullopt;
  return claims["sub"].get<std::string>();
}

std::expected<void, std::string> handle_callback_internal(app::EventSink& events,
                                                          const std::string& code,
                                                          const std::string& verifier) {
  const auto tokens = TRY(exchange_code(code, verifier));
  // The Xbox and Minecraft chain runs before the store is locked, so other account operations
  // do not wait on the network.
  auto identity = exchange_to_minecraft_token(tokens.access_token);
  const auto lock = TRY(accounts::lock_store());
  const auto active = accounts::get_profile();
  Profile p = active.value_or(Profile{});
  const Profile before = p;
  p.ms_access_token = tokens.access_token;
  p.ms_refresh_token = tokens.refresh_token;
  p.ms_id_token = tokens.id_token;
  if (identity) {
    p.mc_username = identity->name;
    p.mc_uuid = identity->id;
    p.mc_access_token = identity->access_token;
  } else {
    std::cerr << "[MsAuth] MC token error: " << loggable_message(identity.error()) << "\n";
    if (!active) return std::unexpected("the active account could not be read; nothing stored");
    if (!may_keep_earlier_identity(before, tokens))
      return std::unexpected(
          "the active account holds another Minecraft identity; its tokens were left unchanged");
  }
  TRY(accounts::save_full_profile(p));
  events.emit("ms-login-complete",
              json::write_compact(models::launcher_account::ProfileView::of(p)));
  return {};
}

std::expected<void, std::string> ms_logout() {
  const auto lock = TRY(accounts::lock_store());
  Profile p = TRY(accounts::get_profile());
  ely::clear_microsoft_fields(p);
  return accounts::save_active_profile(p);
}

}  // namespace services::auth::microsoft
