#include "services/auth/microsoft/code_exchange.hpp"

#include <iostream>

#include "env/overlay.hpp"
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

std::expected<void, std::string> handle_callback_internal(app::EventSink& events,
                                                          const std::string& code,
                                                          const std::string& verifier) {
  const auto tokens = TRY(exchange_code(code, verifier));
  // The Xbox and Minecraft chain runs before the store is locked, so other account operations
  // do not wait on the network. Without the whole identity nothing is stored: Microsoft tokens
  // beside no Minecraft player would make whichever account is active a broken Microsoft one.
  const auto identity = exchange_to_minecraft_token(tokens.access_token);
  if (!identity) {
    std::cerr << "[MsAuth] MC token error: " << loggable_message(identity.error()) << "\n";
    return std::unexpected(identity.error());
  }
  const auto lock = TRY(accounts::lock_store());
  Profile p = accounts::get_profile().value_or(Profile{});
  // The account is a Microsoft one only: an Ely.by identity of the active account stays with
  // that account, as an Ely.by sign-in leaves a Microsoft one.
  ely::clear_ely_fields(p);
  p.ms_access_token = tokens.access_token;
  p.ms_refresh_token = tokens.refresh_token;
  p.ms_id_token = tokens.id_token;
  p.mc_username = identity->name;
  p.mc_uuid = identity->id;
  p.mc_access_token = identity->access_token;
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
